// The extensions of LLVM's standard pipelines: our builders against LLVM's,
// where each extension goes under each option, the loop-optimiser limiter,
// the pass registry and its stand-ins, and the options of the extensions.

#include "AnalysisManagers.h"
#include "BackendTestSupport.h"

#include "KernelTransformsRegistry.h"
#include "LoopOptLimiter.h"
#include "LoopOptRegistry.h"
#include "OptReportOptions.h"
#include "OptimizationDiagInfo.h"
#include "PipelinePassStandIns.h"
#include "IPORegistry.h"
#include "ScalarRegistry.h"
#include "VPORegistry.h"
#include "compiler/CPUCompiler.h"
#include "compiler/Compiler.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/OptimizerOCL.h"
#include "compiler/PipelineOptions.h"
#include "compiler/PipelinePassRegistry.h"

#include <gtest/gtest.h>
#include <llvm/ADT/StringSet.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/StandardInstrumentations.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>

#include <dlfcn.h>
#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace llvm;
using BackendTest::ParseIR;

namespace {

/// A pass that marks where an extension point of the pass builder put it.
template <int N> struct MarkModule : PassInfoMixin<MarkModule<N>> {
  // The pipelines that hold these marks are printed, not run, so what matters is the type's name
  // in the text. Preserving everything keeps a mark neutral should one ever run: it would
  // invalidate no analysis of the passes around it.
  PreservedAnalyses run(Module&, ModuleAnalysisManager&) { return PreservedAnalyses::all(); }
};
// The template argument makes each mark a type of its own, and with it a name of its own in the
// printed pipeline. MarkFunction<4> and MarkFunction<5> therefore show two different places, and a
// test can look for the text "MarkFunction<42>" and know which registration put it there.
template <int N> struct MarkFunction : PassInfoMixin<MarkFunction<N>> {
  PreservedAnalyses run(Function&, FunctionAnalysisManager&) { return PreservedAnalyses::all(); }
};
template <int N> struct MarkLoop : PassInfoMixin<MarkLoop<N>> {
  // The longer parameter list is the interface LLVM's loop pass manager calls its passes with.
  // Without these two extra parameters the mark could not be added to a LoopPassManager; the same
  // holds for the call-graph parameters of MarkSCC.
  PreservedAnalyses run(Loop&, LoopAnalysisManager&, LoopStandardAnalysisResults&, LPMUpdater&) {
    return PreservedAnalyses::all();
  }
};
template <int N> struct MarkSCC : PassInfoMixin<MarkSCC<N>> {
  PreservedAnalyses run(LazyCallGraph::SCC&, CGSCCAnalysisManager&, LazyCallGraph&,
                        CGSCCUpdateResult&) {
    return PreservedAnalyses::all();
  }
};

/// A pass builder with a marker at every extension point, and our
/// registered names.
struct MarkedBuilder {
  // This has to stay above PB. Members are initialised in the order of their declaration, PB is
  // given the address of PIC and fills it with the class-to-name table of LLVM's passes, and
  // Print() reads that table back later.
  PassInstrumentationCallbacks PIC;
  // The tests hand this same object to ExtendedPassBuilder beside PB, so both builders work from
  // one set of tuning options. With separate settings a difference between two printed pipelines
  // could come from the tuning instead of from the builders.
  PipelineTuningOptions PTO = Zemyx::OpenCL::DeviceBackend::OptimizerLTO::kernelTuningOptions();
  // There is no target machine and no profile option, so the pipelines do not depend on the host
  // the tests run on. The last argument ties the builder to PIC, without which the printed text
  // would show class names in place of pass names.
  PassBuilder PB{nullptr, PTO, std::nullopt, &PIC};

  // The project's passes are registered first so that their names are known to the builder and its
  // name table. The extension-point callbacks follow. They live in PB, and since
  // ExtendedPassBuilder receives this PB too, the comparison with LLVM's pipelines also covers
  // where each callback fires.
  MarkedBuilder() {
    registerKernelTransforms(PB);
    registerVPOPasses(PB, nullptr);
    registerIPOPasses(PB, nullptr);
    registerScalarPasses(PB, nullptr);
    registerLoopOptPasses(PB, nullptr);
    // The marks are numbered 1 to 11 in the order of these registrations, each number used once.
    // In a printed pipeline the number alone tells which extension point added the mark, for
    // example 4 for the start of the vectoriser and 6 for the last optimiser point.
    PB.registerPipelineStartEPCallback(
        [](ModulePassManager& MPM, OptimizationLevel) { MPM.addPass(MarkModule<1>()); });
    PB.registerPipelineEarlySimplificationEPCallback(
        [](ModulePassManager& MPM, OptimizationLevel, ThinOrFullLTOPhase) {
          MPM.addPass(MarkModule<2>());
        });
    PB.registerOptimizerEarlyEPCallback(
        [](ModulePassManager& MPM, OptimizationLevel, ThinOrFullLTOPhase) {
          MPM.addPass(MarkModule<3>());
        });
    PB.registerVectorizerStartEPCallback(
        [](FunctionPassManager& FPM, OptimizationLevel) { FPM.addPass(MarkFunction<4>()); });
    PB.registerVectorizerEndEPCallback(
        [](FunctionPassManager& FPM, OptimizationLevel) { FPM.addPass(MarkFunction<5>()); });
    PB.registerOptimizerLastEPCallback(
        [](ModulePassManager& MPM, OptimizationLevel, ThinOrFullLTOPhase) {
          MPM.addPass(MarkModule<6>());
        });
    PB.registerPeepholeEPCallback(
        [](FunctionPassManager& FPM, OptimizationLevel) { FPM.addPass(MarkFunction<7>()); });
    PB.registerScalarOptimizerLateEPCallback(
        [](FunctionPassManager& FPM, OptimizationLevel) { FPM.addPass(MarkFunction<8>()); });
    // This callback and the next one receive a loop pass manager, so their marks must be loop
    // passes. They show up inside a loop adaptor of the printed pipeline and thus also reveal
    // which loop pipeline the extension point belongs to.
    PB.registerLateLoopOptimizationsEPCallback(
        [](LoopPassManager& LPM, OptimizationLevel) { LPM.addPass(MarkLoop<9>()); });
    PB.registerLoopOptimizerEndEPCallback(
        [](LoopPassManager& LPM, OptimizationLevel) { LPM.addPass(MarkLoop<10>()); });
    PB.registerCGSCCOptimizerLateEPCallback(
        [](CGSCCPassManager& CGPM, OptimizationLevel) { CGPM.addPass(MarkSCC<11>()); });
  }

  // Gives the pipeline as text, the form in which two pipelines can be compared and searched.
  // Nothing is run. The callback translates every class name through PIC as the pass manager
  // prints its elements.
  std::string Print(ModulePassManager& MPM) {
    std::string text;
    raw_string_ostream stream(text);
    MPM.printPipeline(stream, [this](StringRef className) {
      StringRef name = PIC.getPassNameForClassName(className);
      // A class that nobody registered has no pass name, and its class name is printed instead.
      // The marks depend on this fallback, and so does the test that looks for
      // "DTransForceInlineOPPass"; an empty name here would make such passes invisible.
      return name.empty() ? className : name;
    });
    return text;
  }
};

/// Sets a boolean LLVM option for the life of the object.
class ScopedFlag {
public:
  // Looks the option up by name in LLVM's global table. An unknown name is not an error here:
  // m_option stays null, the destructor then does nothing, and exists() lets the caller turn the
  // missing option into a test failure.
  ScopedFlag(StringRef name, bool value) {
    auto it = cl::getRegisteredOptions().find(name);
    if (it == cl::getRegisteredOptions().end())
      return;
    // The cast is not checked at run time, so the name must belong to an option declared as
    // cl::opt<bool>. An option of another value type would be read and written through the wrong
    // class.
    m_option = static_cast<cl::opt<bool>*>(it->second);
    // The value is saved before it is overwritten, so nested objects for the same option unwind
    // properly when they are destroyed in reverse order. Setting the value directly does not count
    // as an occurrence on the command line.
    m_saved = m_option->getValue();
    m_option->setValue(value);
  }
  // Restoring in the destructor matters because the options are global to the process. A test that
  // leaves early through an ASSERT still puts the value back, and the tests after it see the
  // setting they expect.
  ~ScopedFlag() {
    if (m_option)
      m_option->setValue(m_saved);
  }
  bool exists() const { return m_option != nullptr; }

private:
  cl::opt<bool>* m_option = nullptr;
  bool m_saved = false;
};

// O0 is absent because it has an entry point of its own, buildO0DefaultPipeline. Os and Oz both
// have speed level 2 and differ in the size level, 1 and 2, which is why messages print both
// numbers, such as "O2/1" for Os.
const OptimizationLevel kLevels[] = {OptimizationLevel::O1, OptimizationLevel::O2,
                                     OptimizationLevel::O3, OptimizationLevel::Os,
                                     OptimizationLevel::Oz};

// With the extensions switched off, the copied stages must yield the text LLVM's own builder
// yields, mark for mark. Each row changes options that LLVM reads while it builds a pipeline, so a
// branch that the copy lacks or orders differently shows up as a difference between two strings.
TEST(PipelineExtension, WithTheExtensionsOffOurBuildersBuildLLVMsPipelines) {
  struct Flag {
    const char* name;
    bool value;
  };
  // Each row: LLVM options of its pipeline file that add, move or drop
  // passes in the stages we copy.
  const std::vector<std::vector<Flag>> rows = {
      {},
      {{"enable-loop-flatten", true}},
      {{"extra-vectorizer-passes", true}},
      {{"enable-unroll-and-jam", true}, {"enable-loop-versioning-licm", true}},
      {{"enable-matrix", true}, {"enable-partial-inlining", true}},
      {{"hot-cold-split", true}, {"ir-outliner", true}},
      {{"enable-global-analyses", false}, {"enable-chr", false}},
      {{"enable-loop-header-duplication", true}},
  };
  // The first row is empty and compares the pipelines under the default options. Every round
  // starts from those defaults again, because the flags of the previous round are destroyed at the
  // end of its body.
  for (const std::vector<Flag>& row : rows) {
    std::string rowName;
    // Each ScopedFlag restores its option on destruction and must therefore exist once. Holding
    // them by pointer lets the vector grow without copying them, since the destruction of a copy
    // would reset the option before the pipelines are built.
    std::vector<std::unique_ptr<ScopedFlag>> flags;
    for (const Flag& flag : row) {
      // Builds the label for failure messages. The row that turns off the global analyses and CHR
      // becomes " -enable-global-analyses=false -enable-chr=false", while an option set to true is
      // named without a value.
      rowName += std::string(" -") + flag.name + (flag.value ? "" : "=false");
      flags.push_back(std::make_unique<ScopedFlag>(flag.name, flag.value));
      // An option that the LLVM in use does not know must stop the test. Otherwise the row would
      // silently compare the default pipelines once more and pass without having tested its
      // setting.
      ASSERT_TRUE(flags.back()->exists()) << flag.name;
    }
    MarkedBuilder marked;
    // Both builders share the PassBuilder and the tuning options of `marked`. The default registry
    // is passed as the constructor requires one, but the last argument is what this test is about:
    // with it false, no extension may appear in the text.
    ExtendedPassBuilder ours(marked.PB, marked.PTO, nullptr, PipelineOptions{},
                             PipelinePassRegistry::getDefault(), {},
                             /*EnableExtensions=*/false);
    // The two pipelines are built from scratch at every level under the same flags and compared as
    // whole strings. The message adds the row's options, so a failure names both the level and the
    // setting that caused it.
    for (OptimizationLevel level : kLevels) {
      ModulePassManager theirs =
          marked.PB.buildPerModuleDefaultPipeline(level, ThinOrFullLTOPhase::None);
      ModulePassManager mine = ours.buildPerModuleDefaultPipeline(level, ThinOrFullLTOPhase::None);
      EXPECT_EQ(marked.Print(mine), marked.Print(theirs))
          << "O" << level.getSpeedupLevel() << "/" << level.getSizeLevel() << rowName;
    }
    // O0 is compared in a normal build and in a pre-link build, since the phase is an argument of
    // its own there and can change the passes added even without any optimisation.
    for (ThinOrFullLTOPhase phase : {ThinOrFullLTOPhase::None, ThinOrFullLTOPhase::ThinLTOPreLink}) {
      ModulePassManager theirs = marked.PB.buildO0DefaultPipeline(OptimizationLevel::O0, phase);
      ModulePassManager mine = ours.buildO0DefaultPipeline(OptimizationLevel::O0, phase);
      EXPECT_EQ(marked.Print(mine), marked.Print(theirs)) << "O0" << rowName;
    }
    // The module optimisation stage can also be requested alone. It is compared once per row, at
    // O2 in the full-LTO pre-link phase, a combination that the whole-pipeline comparisons above
    // do not reach.
    ModulePassManager theirs =
        marked.PB.buildModuleOptimizationPipeline(OptimizationLevel::O2,
                                                  ThinOrFullLTOPhase::FullLTOPreLink);
    ModulePassManager mine =
        ours.buildModuleOptimizationPipeline(OptimizationLevel::O2, ThinOrFullLTOPhase::FullLTOPreLink);
    EXPECT_EQ(marked.Print(mine), marked.Print(theirs)) << "pre-link" << rowName;
  }
}

/// Every pass the registry adds, with the limiter it was added under.
using Recorded = std::vector<std::pair<std::string, LoopOptLimiter>>;

/// The stand-in registry, every entry also recording what it adds; `without`
/// names a pass left out.
PipelinePassRegistry RecordingRegistry(Recorded& out, const std::string& without = "") {
  // The lambdas below use this object without capturing it and outlive this call inside the
  // returned registry. It therefore needs static storage; as an ordinary local it would be gone
  // when a pipeline is built from the registry.
  static const PipelinePassRegistry base = PipelinePassRegistry::withStandIns();
  PipelinePassRegistry registry;
  for (const PipelineStandInRow& row : getPipelineStandInRows()) {
    const std::string name = row.PassName;
    // Leaving the entry out altogether, instead of adding an empty one, is what lets the caller
    // see how a pipeline build reacts to a name that the registry cannot resolve.
    if (name == without)
      continue;
    if (row.IRKind == PipelineStandInRow::FunctionPass)
      registry.registerFunctionPass(
          name,
          [name, &out](FunctionPassManager& FPM, const PipelinePassArgs& args) {
            // The record is made when the pass is added to a pipeline, not when it runs, so
            // building a pipeline is enough to fill the list. `out` is captured by reference and
            // must outlive the registry; the name is captured by value since it ends with the loop
            // round.
            out.emplace_back(name, args.Limiter);
            base.addFunctionPass(FPM, PipelineInsertionPoint::Anywhere, name, args);
          },
          PipelineInsertionPoint::Anywhere, /*IsStandIn=*/true);
    else
      registry.registerModulePass(
          name,
          [name, &out](ModulePassManager& MPM, const PipelinePassArgs& args) {
            out.emplace_back(name, args.Limiter);
            base.addModulePass(MPM, PipelineInsertionPoint::Anywhere, name, args);
          },
          PipelineInsertionPoint::Anywhere, /*IsStandIn=*/true);
  }
  // The passes built so far come from the default registry: those that
  // still have a stand-in row above, and those built without one.
  for (const std::string name : {"zemyx-debug", "vec-clone", "zemyx-opt-report-setup",
                                 "inlineforceinline", "inlinelists", "arg-noalias-prop"}) {
    if (name == without)
      continue;
    registry.registerModulePass(name, [name, &out](ModulePassManager& MPM,
                                                   const PipelinePassArgs& args) {
      out.emplace_back(name, args.Limiter);
      PipelinePassRegistry::getDefault().addModulePass(MPM, PipelineInsertionPoint::Anywhere,
                                                       name, args);
    });
  }
  // The data-layout hints, registered for early module simplification.
  registry.registerModulePass(
      "dtrans-force-inline-op",
      [&out](ModulePassManager& MPM, const PipelinePassArgs& args) {
        // This name is registered for a single insertion point, unlike the entries around it, and
        // the default registry is asked for that same point. The recorded name is the registry's
        // name, which can differ from what the printed pipeline shows.
        out.emplace_back("dtrans-force-inline-op", args.Limiter);
        PipelinePassRegistry::getDefault().addModulePass(
            MPM, PipelineInsertionPoint::ModuleSimplification, "dtrans-force-inline-op", args);
      },
      PipelineInsertionPoint::ModuleSimplification);
  for (const std::string name :
       {"vpo-cfg-restructuring", "vpo-cfg-simplify", "vpo-directive-cleanup",
        "hir-ssa-deconstruction", "hir-temp-cleanup", "hir-optreport-emitter", "hir-cg",
        "load-coalescing"})
    registry.registerFunctionPass(name, [name, &out](FunctionPassManager& FPM,
                                                     const PipelinePassArgs& args) {
      // The limiter is recorded along with the name for function passes too.
      // LoopOptimiserPassesInOrderWithTheirLimiters compares these pairs, so an entry that forgot
      // to pass on or record args.Limiter would be noticed there.
      out.emplace_back(name, args.Limiter);
      PipelinePassRegistry::getDefault().addFunctionPass(FPM, PipelineInsertionPoint::Anywhere,
                                                         name, args);
    });
  return registry;
}

// The outcome of one pipeline build, seen in two ways. `passes` holds what went through the
// registry, in the order of adding; `text` is the whole printed pipeline, including LLVM's own
// passes, which never appear in `passes`. A test picks the view that can answer its question.
struct Built {
  Recorded passes;
  std::string text;
  std::vector<std::string> warnings;
  std::optional<bool> runForO0;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, limiter] : passes)
      names.push_back(name);
    return names;
  }
  // Counts exact names, duplicates included, so "vpo-paropt" does not count "vpo-paropt-prepare".
  // Each comparison contributes 0 or 1 to the sum.
  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (const auto& [pass, limiter] : passes)
      n += pass == name;
    return n;
  }
  bool Has(const std::string& name) const { return Count(name) != 0; }
  // Calling rfind with position 0 tests only the start of the name, which makes it a starts-with
  // check. It answers questions about whole families, such as whether any "hir-" pass was added.
  bool HasPrefix(const std::string& prefix) const {
    for (const auto& [pass, limiter] : passes)
      if (pass.rfind(prefix, 0) == 0)
        return true;
    return false;
  }
  /// Where the printed pipeline names the pass `name` (with parameters, or
  /// marked as a stand-in), or npos.
  size_t Find(const std::string& name) const {
    // A plain search is not enough for short names. In "always-inline,inline<x>" the first hit for
    // "inline" follows a '-' and is rejected, and the search resumes one character later until it
    // reaches the pass itself.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const size_t end = at + name.size();
      // A name starts at the beginning of the text or behind ',' or '('. It must also end at the
      // text's end or before ',', ')' or '<', so "inline" is not found inside "inlinereportsetup",
      // where an 'r' follows.
      const bool starts = at == 0 || text[at - 1] == ',' || text[at - 1] == '(';
      if (starts && (end == text.size() || std::strchr(",)<", text[end])))
        return at;
    }
    return std::string::npos;
  }
};

/// The kernel pipeline's module pipeline at `level` with `options`.
Built Build(OptimizationLevel level, const PipelineOptions& options,
            PassBuilderExtensionState state = {},
            ThinOrFullLTOPhase phase = ThinOrFullLTOPhase::None) {
  // The order of these locals matters: the registry's entries write into built.passes, and the
  // pass builder uses both `marked` and the registry. Each object is thus declared before its
  // users and destroyed after them.
  Built built;
  MarkedBuilder marked;
  PipelinePassRegistry registry = RecordingRegistry(built.passes);
  ExtendedPassBuilder builder(marked.PB, marked.PTO, nullptr, options, registry, state);
  // O0 has its own entry point in the builder, and the per-module one serves all other levels.
  // Building the pipeline is also what fills built.passes, through the callbacks of the recording
  // registry.
  ModulePassManager MPM = level == OptimizationLevel::O0
                              ? builder.buildO0DefaultPipeline(level, phase)
                              : builder.buildPerModuleDefaultPipeline(level, phase);
  built.text = marked.Print(MPM);
  // The warnings and the O0 setting are read once the pipeline has been built, so they describe
  // this build. Every call of Build() uses a fresh builder, and nothing carries over from an
  // earlier one.
  built.warnings = builder.getInertOptionWarnings();
  built.runForO0 = builder.getRunForO0();
  return built;
}

/// The options of the back end's kernel builds: vector-function cloning off.
PipelineOptions BackendDefaults() {
  PipelineOptions options;
  options.EnableVecClone = false;
  return options;
}

// The vectoriser run as it appears at O0. It equals the list below except that the two
// replacements of math functions, before and after vplan-vec, are missing.
const std::vector<std::string> kVPlanVectorizerO0 = {
    "vpo-cfg-restructuring", "pragma-omp-ordered-simd-extract", "vpo-cfg-restructuring",
    "vplan-vec",             "vpo-cfg-restructuring",           "vpo-directive-cleanup"};

// The CFG restructuring occurs three times, around the ordered extraction and again after the
// vectoriser. Tests compare whole sequences with these lists, so repeated entries have to be
// spelled out at their places.
const std::vector<std::string> kVPlanVectorizer = {
    "vpo-cfg-restructuring",  "pragma-omp-ordered-simd-extract",
    "vpo-cfg-restructuring",  "replace-with-math-library-functions",
    "vplan-vec",              "replace-with-math-library-functions",
    "vpo-cfg-restructuring",  "vpo-directive-cleanup"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each row names the full sequence of registry passes expected under one setting. The comparison
// is exact: an extra pass, a missing one, a repeated one or a changed order all fail. LLVM's own
// passes do not go through the registry and are checked in the text at the end.
TEST(PipelineExtension, DefaultsAddTheVectoriserBlockAndTheInlineReport) {
  // Early simplification: speculation in an adaptor of its own, TBAA
  // propagation and subscript lowering; TBAA propagation again in the
  // inliner pipeline; fake loads and container markers at the head of
  // module optimisation; speculation with sanitization near its end.
  // From O2 on, with the points-to analysis, globals of one function
  // become its registers first.
  const std::vector<std::string> early = {
      "zemyx-opt-report-setup", "inlinereportsetup",    "inlineforceinline",
      "inlinelists",            "aggressive-speculation", "tbaa-prop",
      "lower-subscript",        "dopevector-constprop", "tbaa-prop"};
  const std::vector<std::string> optimizeHead = {"cleanup-fakeloads", "std-container-opt"};
  // What comes before the vectoriser block from O2 on. The two passes in the middle depend on the
  // optimisation level, so they are kept out of `early` and `optimizeHead`, which O1 shares.
  const std::vector<std::string> head =
      Join({early, {"arg-noalias-prop", "nonltoglobalopt"}, optimizeHead});
  // The same beginning without arg-noalias-prop and nonltoglobalopt, which the O1 pipeline does
  // not add. The O1 rows below are built on this list.
  const std::vector<std::string> headO1 = Join({early, optimizeHead});
  const std::vector<std::string> late = {"aggressive-speculation"};
  const std::vector<std::string> report = {"inlinereportmakecurrent", "inlinereportemitter"};
  // At O0 the speculation, the TBAA propagation and the constant propagation of `early` are gone,
  // but the subscripts are still lowered and fake loads and container markers still removed, since
  // code generation has to be spared them at every level.
  const std::vector<std::string> o0Head = {"zemyx-opt-report-setup", "inlinereportsetup",
                                           "inlineforceinline",      "inlinelists",
                                           "lower-subscript",        "cleanup-fakeloads",
                                           "std-container-opt"};
  struct Row {
    const char* name;
    OptimizationLevel level;
    std::function<void(PipelineOptions&)> set;
    std::vector<std::string> expected;
    std::string warning;
  } rows[] = {
      {"O2", OptimizationLevel::O2, [](PipelineOptions&) {},
       Join({head, {"vpo-restore-operands", "vpo-cfg-restructuring", "pragma-omp-simd-if"},
             kVPlanVectorizer, {"tight-loop-emitter"}, late, report}),
       ""},
      {"vectoriser mode 1 (-vplan-driver=false)", OptimizationLevel::O2,
       [](PipelineOptions& o) { o.VPlanDriver = false; },
       Join({head,
             {"vpo-restore-operands", "tight-loop-emitter", "vpo-cfg-restructuring",
              "vpo-directive-cleanup"},
             late, report}),
       ""},
      {"-vplan-driver=false -vplan-driver-hir=false", OptimizationLevel::O2,
       [](PipelineOptions& o) { o.VPlanDriver = o.VPlanDriverHIR = false; },
       Join({head, {"tight-loop-emitter", "vpo-cfg-restructuring", "vpo-directive-cleanup"},
             late, report}),
       ""},
      {"-vpoopt=0", OptimizationLevel::O2, [](PipelineOptions& o) { o.VPOOpt = 0; },
       Join({head, {"tight-loop-emitter"}, late, report}),
       ""},
      // Plain-mode processor dispatch opens module optimisation from O2 on.
      {"-enable-ax -vpoopt=0", OptimizationLevel::O2,
       [](PipelineOptions& o) {
         // Switching VPO off leaves a short pipeline in which the single pass added by processor
         // dispatch is easy to place: auto-cpu-clone sits between the early additions and the
         // argument propagation.
         o.VPOOpt = 0;
         o.EnableAX = true;
       },
       Join({early, {"auto-cpu-clone", "arg-noalias-prop", "nonltoglobalopt"}, optimizeHead,
             {"tight-loop-emitter"},
             late, report}),
       ""},
      {"-enable-ax -vpoopt=0 at O1", OptimizationLevel::O1,
       [](PipelineOptions& o) {
         // The same options as in the row before, one level lower. The expected list contains no
         // auto-cpu-clone, which shows that the dispatch option alone does not bring the pass in
         // at O1.
         o.VPOOpt = 0;
         o.EnableAX = true;
       },
       Join({headO1, {"tight-loop-emitter"}, late, report}),
       ""},
      // Fake loads are only removed where TBAA propagation would run.
      {"-enable-tbaa-prop=false -vpoopt=0", OptimizationLevel::O2,
       [](PipelineOptions& o) {
         // With propagation off, cleanup-fakeloads stands at both places where `early` has
         // tbaa-prop, before the subscript lowering and after the constant propagation. Together
         // with the regular one at the head of module optimisation this makes three in the
         // expected list.
         o.VPOOpt = 0;
         o.EnableTbaaProp = false;
       },
       Join({{"zemyx-opt-report-setup", "inlinereportsetup", "inlineforceinline", "inlinelists",
              "aggressive-speculation", "cleanup-fakeloads",
              "lower-subscript", "dopevector-constprop", "cleanup-fakeloads", "arg-noalias-prop",
              "nonltoglobalopt",
              "cleanup-fakeloads", "std-container-opt", "tight-loop-emitter"},
             late, report}),
       ""},
      {"vector-function cloning", OptimizationLevel::O2,
       [](PipelineOptions& o) { o.EnableVecClone = true; },
       Join({head,
             {"vec-clone", "auto-cpu-clone", "vpo-restore-operands", "vpo-cfg-restructuring",
              "pragma-omp-simd-if"},
             kVPlanVectorizer, {"tight-loop-emitter"}, late, report}),
       ""},
      {"pre and post loop optimiser", OptimizationLevel::O2,
       [](PipelineOptions& o) { o.PreLoopOptVPOPasses = true; },
       Join({head, {"vpo-restore-operands", "vpo-cfg-restructuring", "pragma-omp-simd-if"},
             kVPlanVectorizer, kVPlanVectorizer, {"tight-loop-emitter"}, late, report}),
       ""},
      {"-loopopt=2 at O1", OptimizationLevel::O1,
       [](PipelineOptions& o) { o.LoopOpt = LoopOptMode::Full; },
       Join({headO1, {"vpo-restore-operands", "vpo-cfg-restructuring", "pragma-omp-simd-if"},
             kVPlanVectorizer, {"tight-loop-emitter"}, late, report}),
       ""},
      {"O0", OptimizationLevel::O0, [](PipelineOptions&) {},
       Join({o0Head, {"zemyx-debug"}, report}),
       ""},
      {"O0 -vecopt", OptimizationLevel::O0,
       [](PipelineOptions& o) { o.VecOpt = o.EnableVecClone = true; },
       Join({o0Head, {"vec-clone", "auto-cpu-clone", "pragma-omp-simd-if"},
             kVPlanVectorizerO0, {"zemyx-debug"}, report}),
       // Vector-function cloning is built: the option has an effect.
       ""},
      {"O0 -enable-o0-vectorization", OptimizationLevel::O0,
       [](PipelineOptions& o) { o.EnableO0Vectorization = true; },
       Join({o0Head, {"pragma-omp-simd-if"}, kVPlanVectorizerO0, {"zemyx-debug"},
             report}),
       ""},
  };
  for (const Row& row : rows) {
    // Every row starts from a fresh copy of the defaults and changes only what its function sets,
    // so the order of the rows has no influence on the results.
    PipelineOptions options = BackendDefaults();
    row.set(options);
    const Built built = Build(row.level, options);
    EXPECT_EQ(built.Names(), row.expected) << row.name;
    // No row may bring in a loop-optimiser pass. That includes the row that asks for the full loop
    // optimiser at O1: its expected list has the vectoriser block, but the request alone does not
    // turn on the "hir-" passes at that level.
    EXPECT_FALSE(built.HasPrefix("hir-")) << row.name;
    EXPECT_FALSE(built.HasPrefix("vpo-paropt")) << row.name;
    EXPECT_EQ(built.warnings,
              row.warning.empty() ? std::vector<std::string>{} : std::vector{row.warning})
        << row.name;
  }
  // The O1 to O3 vectoriser block: switches lowered, loops simplified, the
  // plain inliner after the vectoriser.
  const Built o2 = Build(OptimizationLevel::O2, BackendDefaults());
  // These come from LLVM itself and bypass the recording registry, so Names() cannot show them.
  // Searching the printed pipeline is the way to see that they were added.
  for (const char* pass : {"lower-switch", "loop-simplifycfg", "inject-tli-mappings",
                           "always-inline"})
    EXPECT_NE(o2.text.find(pass), std::string::npos) << pass;
  // The options are prepared in a function that is called on the spot, so the changed copy has no
  // name outside this call and the result can be a constant.
  const Built o0 = Build(OptimizationLevel::O0, [] {
    PipelineOptions o = BackendDefaults();
    o.EnableO0Vectorization = true;
    return o;
  }());
  // The comma belongs to the search text. Without it "loop-simplify" would also match
  // "loop-simplifycfg", the pass that the next line expects to be absent at O0.
  EXPECT_NE(o0.text.find("loop-simplify,"), std::string::npos) << o0.text;
  EXPECT_EQ(o0.text.find("loop-simplifycfg"), std::string::npos) << o0.text;
}

TEST(PipelineExtension, TheIREmitterPrintsOnceAtTheEndOfEitherReportForm) {
  struct EmitterChoice {
    // The chosen emitter is a global variable. The member initialiser saves the old choice before
    // the constructor body changes it, and the destructor puts it back even when an ASSERT leaves
    // the test early.
    OptReportOptions::OptReportEmitterKind saved = ZemyxOptReportEmitter;
    EmitterChoice() { ZemyxOptReportEmitter = OptReportOptions::IR; }
    ~EmitterChoice() { ZemyxOptReportEmitter = saved; }
  } choice;
  for (const bool tree : {false, true}) {
    // Selects the form in which reports are stored for the rounds inside this loop. The
    // expectations below do not mention it, because the emitter's place must be the same in both
    // forms.
    ScopedFlag treeForm("zemyx-opt-report-meta-tree", tree);
    for (const OptimizationLevel level : {OptimizationLevel::O0, OptimizationLevel::O2}) {
      SCOPED_TRACE(testing::Message() << (tree ? "tree" : "legacy") << " O"
                                      << level.getSpeedupLevel());
      const Built built = Build(level, BackendDefaults());
      const std::vector<std::string> names = built.Names();
      // Guards the arithmetic below: names.end() - 3 is only defined when at least three passes
      // were recorded.
      ASSERT_GE(names.size(), 3u);
      EXPECT_EQ(built.Count("zemyx-ir-optreport-emitter"), 1u);
      EXPECT_EQ(names.front(), "zemyx-opt-report-setup");
      // The IR emitter has to come before the two inline-report passes, and nothing recorded may
      // follow them. Comparing the last three names as one list checks both the order and the
      // position at the end.
      EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                (std::vector<std::string>{"zemyx-ir-optreport-emitter", "inlinereportmakecurrent",
                                          "inlinereportemitter"}));
    }
  }
  // Another emitter chosen: no IR emitter.
  ZemyxOptReportEmitter = OptReportOptions::HIR;
  // The choice is overwritten here while `choice` is still alive, and its destructor restores the
  // value saved at the start of the test, not the one set in its constructor.
  EXPECT_FALSE(Build(OptimizationLevel::O2, BackendDefaults()).Has("zemyx-ir-optreport-emitter"));
}

TEST(PipelineExtension, MemoisationEndsEarlySimplificationAtO3Only) {
  for (OptimizationLevel level : kLevels) {
    const Built built = Build(level, BackendDefaults());
    // Among the levels tried only O3 has speed level 3. Os and Oz share speed level 2 with O2 and
    // expect no memoisation, which would go wrong if the builder tested for "O2 or more".
    EXPECT_EQ(built.Count("recursive-function-memoize"), level == OptimizationLevel::O3 ? 1u : 0u)
        << level.getSpeedupLevel() << "/" << level.getSizeLevel();
  }
  // After the early-simplification additions, before the module
  // optimisation stage.
  const std::vector<std::string> names = Build(OptimizationLevel::O3, BackendDefaults()).Names();
  // The iterators point into one vector, so comparing them with "less than" compares positions.
  // Each search gives the first occurrence of its name.
  const auto memoize = std::find(names.begin(), names.end(), "recursive-function-memoize");
  const auto constProp = std::find(names.begin(), names.end(), "dopevector-constprop");
  const auto promote = std::find(names.begin(), names.end(), "nonltoglobalopt");
  EXPECT_LT(constProp, memoize);
  EXPECT_LT(memoize, promote);
}

TEST(PipelineExtension, LinkTimePreparationDeclaresMathInPlaceOfTheVectoriserBlock) {
  PassBuilderExtensionState state;
  state.PrepareForLTO = true;
  PipelineOptions options = BackendDefaults();
  // Vector-function cloning is switched on for both builds. Its absence from the prepared build
  // then follows from the link-time state, and the plain build with the same options proves that
  // the setting would otherwise add it.
  options.EnableVecClone = true;
  const Built prepared = Build(OptimizationLevel::O2, options, state);
  EXPECT_EQ(prepared.Count("zemyx-math-libraries-decl"), 1u);
  EXPECT_FALSE(prepared.Has("vec-clone"));
  EXPECT_FALSE(prepared.Has("tight-loop-emitter"));
  const Built plain = Build(OptimizationLevel::O2, options);
  EXPECT_FALSE(plain.Has("zemyx-math-libraries-decl"));
  EXPECT_TRUE(plain.Has("vec-clone"));
}

TEST(PipelineExtension, DataReorderingComesRightBeforeTheReportEmitters) {
  PipelineOptions options = BackendDefaults();
  // The pass must be absent by default, which makes its presence in the next build the effect of
  // the one option changed in between.
  EXPECT_FALSE(Build(OptimizationLevel::O2, options).Has("datareordering"));
  options.EnableLocalDataReordering = true;
  const std::vector<std::string> names = Build(OptimizationLevel::O2, options).Names();
  const auto reordering = std::find(names.begin(), names.end(), "datareordering");
  // Both assertions are needed before the dereference below: the first makes sure the pass was
  // found, the second that something follows it.
  ASSERT_NE(reordering, names.end());
  ASSERT_NE(std::next(reordering), names.end());
  EXPECT_EQ(*std::next(reordering), "inlinereportmakecurrent");
}

// Profile loaders only with their profiles: prefetch regions at the head of
// module optimisation, before the clean-up that removes them without the
// loop optimiser; unpredictable marks with the early-simplification
// additions. The integral remainder rewrite only under its option; the
// descriptor constants everywhere but the ThinLTO post-link phase.
TEST(PipelineExtension, OptionGatedPeripheralPassesRunWhereTheirOptionsPutThem) {
  // Sets a string option by name. The name has to belong to a cl::opt<std::string>, as the cast is
  // unchecked. The assertion leaves only this lambda when the option is unknown, so the null
  // pointer is not used and the test carries on with the failure recorded.
  auto setString = [](const char* name, const std::string& value) {
    auto* option =
        static_cast<cl::opt<std::string>*>(cl::getRegisteredOptions().lookup(name));
    ASSERT_NE(option, nullptr) << name;
    option->setValue(value);
  };
  // A build before any profile is named. It shows that neither loader nor the remainder rewrite is
  // part of the default pipeline, so their presence further down is due to the options.
  const Built plain = Build(OptimizationLevel::O2, BackendDefaults());
  for (const char* name :
       {"data-prefetch-profile-loader", "unpredictable-profile-loader", "frem-to-int-rem"})
    EXPECT_FALSE(plain.Has(name)) << name;
  EXPECT_EQ(plain.Count("dopevector-constprop"), 1u);
  EXPECT_FALSE(Build(OptimizationLevel::O2, BackendDefaults(), {},
                     ThinOrFullLTOPhase::ThinLTOPostLink)
                   .Has("dopevector-constprop"));

  // The names of the files are enough for this test: the pipeline is only built, not run, and no
  // file of these names is provided.
  setString("cache-misses-profile-file", "misses.prof");
  setString("all-loads-profile-file", "loads.prof");
  setString("unpredictable-hints-file", "hints.prof");
  const std::vector<std::string> names = Build(OptimizationLevel::O2, BackendDefaults()).Names();
  // The options are reset directly after the build and ahead of every assertion on its result. Had
  // the reset come last, a failing ASSERT would leave the profiles switched on for the tests that
  // follow in the same process.
  setString("cache-misses-profile-file", "");
  setString("all-loads-profile-file", "");
  setString("unpredictable-hints-file", "");
  const auto prefetch = std::find(names.begin(), names.end(), "data-prefetch-profile-loader");
  const auto unpredictable = std::find(names.begin(), names.end(), "unpredictable-profile-loader");
  const auto constProp = std::find(names.begin(), names.end(), "dopevector-constprop");
  const auto promote = std::find(names.begin(), names.end(), "nonltoglobalopt");
  // Searching from the back finds the last directive clean-up, the one that the prefetch regions
  // must precede. An earlier occurrence would say nothing about what still runs after the loader.
  const auto cleanup = std::find(names.rbegin(), names.rend(), "vpo-directive-cleanup");
  ASSERT_NE(prefetch, names.end());
  ASSERT_NE(unpredictable, names.end());
  ASSERT_NE(cleanup, names.rend());
  EXPECT_LT(constProp, unpredictable);
  EXPECT_LT(unpredictable, prefetch);
  EXPECT_LT(prefetch, promote);
  // base() of a reverse iterator points one past the element found. With the clean-up at index 20
  // it gives 21, and a loader at index 12 satisfies the comparison; as the loader is a different
  // element, being below 21 means being before 20.
  EXPECT_LT(prefetch, cleanup.base());

  PipelineOptions options = BackendDefaults();
  options.EnableFremIntRem = true;
  // The test asks for at least one occurrence, not for exactly one, and so leaves open how many
  // places add the rewrite. At O0 the same option must add none.
  EXPECT_GE(Build(OptimizationLevel::O2, options).Count("frem-to-int-rem"), 1u);
  EXPECT_FALSE(Build(OptimizationLevel::O0, options).Has("frem-to-int-rem"));
}

TEST(PipelineExtension, GatedScalarPassesRunWhereTheirOptionsPutThem) {
  // The routine marks and progress facts need the data-layout option and a
  // pre-link build;
  // global promotion the points-to analysis and its own option; both O2.
  const auto preLink = ThinOrFullLTOPhase::FullLTOPreLink;
  const auto none = ThinOrFullLTOPhase::None;
  // The column loopAttrs serves two passes, zemyx-loop-attrs and functionrecognizer, which are
  // expected under the same conditions. Each row changes one condition of a neighbour, such as the
  // phase, the level or the option, so a condition dropped from the builder fails a specific row.
  struct Row {
    const char* name;
    OptimizationLevel level;
    ThinOrFullLTOPhase phase;
    std::function<void(PipelineOptions&)> set;
    size_t loopAttrs;
    size_t globalOpt;
  } rows[] = {
      {"O2", OptimizationLevel::O2, none, [](PipelineOptions&) {}, 0, 1},
      {"O2 pre-link", OptimizationLevel::O2, preLink, [](PipelineOptions&) {}, 0, 1},
      {"O2 -enable-npm-dtrans", OptimizationLevel::O2, none,
       [](PipelineOptions& o) { o.EnableNPMDTrans = true; }, 0, 1},
      {"O2 pre-link -enable-npm-dtrans", OptimizationLevel::O2, preLink,
       [](PipelineOptions& o) { o.EnableNPMDTrans = true; }, 1, 1},
      {"O3 pre-link -enable-npm-dtrans", OptimizationLevel::O3, preLink,
       [](PipelineOptions& o) { o.EnableNPMDTrans = true; }, 1, 1},
      {"O1 pre-link -enable-npm-dtrans", OptimizationLevel::O1, preLink,
       [](PipelineOptions& o) { o.EnableNPMDTrans = true; }, 0, 0},
      {"Os pre-link -enable-npm-dtrans", OptimizationLevel::Os, preLink,
       [](PipelineOptions& o) { o.EnableNPMDTrans = true; }, 1, 1},
      {"-enable-andersen=false", OptimizationLevel::O2, none,
       [](PipelineOptions& o) { o.EnableAndersen = false; }, 0, 0},
      {"-enable-non-lto-global-var-opt=false", OptimizationLevel::O2, none,
       [](PipelineOptions& o) { o.EnableNonLTOGlobalVarOpt = false; }, 0, 0},
      {"O0 pre-link -enable-npm-dtrans", OptimizationLevel::O0, preLink,
       [](PipelineOptions& o) { o.EnableNPMDTrans = true; }, 0, 0},
  };
  for (const Row& row : rows) {
    PipelineOptions options = BackendDefaults();
    row.set(options);
    const Built built = Build(row.level, options, {}, row.phase);
    // The three counts are compared in every row, zeros included. The rows with zero matter as
    // much as the others, since they catch a pass that is added without its option or below its
    // level.
    EXPECT_EQ(built.Count("zemyx-loop-attrs"), row.loopAttrs) << row.name;
    EXPECT_EQ(built.Count("functionrecognizer"), row.loopAttrs) << row.name;
    EXPECT_EQ(built.Count("nonltoglobalopt"), row.globalOpt) << row.name;
    if (row.globalOpt != 0) {
      // Right after the points-to result is cached, with the promotion and
      // the clean-up it enables.
      const size_t require = built.text.find("require<anders-aa>");
      // The points-to analysis must be required before the promotion that reads it. Only the order
      // is tested, because other passes may stand between the two.
      const size_t promote = built.text.find("nonltoglobalopt");
      ASSERT_NE(require, std::string::npos) << row.name;
      ASSERT_NE(promote, std::string::npos) << row.name;
      EXPECT_LT(require, promote) << row.name;
      // The search starts at the promotion, since the same pair of passes could occur earlier in
      // the pipeline for other reasons. The comma in the text also demands that adce follows
      // mem2reg directly.
      EXPECT_NE(built.text.find("mem2reg,adce", promote), std::string::npos) << built.text;
    }
    if (row.loopAttrs != 0) {
      // With the early-simplification extensions, before the inliner; the
      // marks first of their function passes, after speculation's adaptor.
      const std::vector<std::string> names = built.Names();
      // The recorded list shows neighbours without the adaptors that the printed text puts around
      // them. The element after the speculation is checked to exist before it is read.
      const auto speculation = std::find(names.begin(), names.end(), "aggressive-speculation");
      ASSERT_NE(speculation, names.end()) << row.name;
      ASSERT_NE(speculation + 1, names.end()) << row.name;
      EXPECT_EQ(*(speculation + 1), "functionrecognizer") << row.name;
      const size_t attrs = built.text.find("zemyx-loop-attrs");
      // Find() is used for the inliner because its name is part of many others here, such as
      // inlinereportsetup and always-inline; a plain search would stop at one of those and give a
      // position that is too early.
      const size_t inliner = built.Find("inline");
      EXPECT_LT(attrs, inliner) << built.text;
    }
  }
}

// The points-to result stays cached through the passes that do not
// preserve it; the pipeline abandons it once, after the optimisation
// function pipeline that reads it last, and only where it required it.
TEST(PipelineExtension, ThePointsToResultIsAbandonedAfterItsLastReader) {
  // Each level is built with the analysis and without it. O1 is included because the analysis is
  // required there too, although the global promotion that uses it starts at O2.
  for (bool andersen : {true, false})
    for (OptimizationLevel level : {OptimizationLevel::O1, OptimizationLevel::O2}) {
      const std::string where =
          "O" + std::to_string(level.getSpeedupLevel()) + (andersen ? "" : " without it");
      PipelineOptions options = BackendDefaults();
      options.EnableAndersen = andersen;
      const Built built = Build(level, options);
      const size_t require = built.text.find("require<anders-aa>");
      const size_t drop = built.text.find("invalidate<anders-aa>");
      // Without the analysis there is neither a require nor an invalidate. Dropping a result that
      // was never asked for would still be printed, so the second check covers the case of a
      // pipeline that abandons it unconditionally.
      if (!andersen) {
        EXPECT_EQ(require, std::string::npos) << where;
        EXPECT_EQ(drop, std::string::npos) << where;
        continue;
      }
      ASSERT_NE(require, std::string::npos) << where;
      ASSERT_NE(drop, std::string::npos) << where;
      // The first and the last occurrence coincide, which means there is exactly one. A second one
      // would hint at a result dropped too early and computed again.
      EXPECT_EQ(drop, built.text.rfind("invalidate<anders-aa>")) << where;
      // After the late speculation and the last CFG simplification of the
      // optimisation function pipeline, before the module clean-up.
      EXPECT_LT(require, drop) << where;
      // The last speculation pass is the one that counts, hence the search from the back. An
      // earlier one lies ahead of the invalidation anyway and would prove nothing.
      EXPECT_LT(built.text.rfind("aggressive-speculation"), drop) << built.text;
      EXPECT_LT(drop, built.text.find("globaldce", drop)) << built.text;
      // Behind it only the report's and the remarks' function passes, which
      // ask no alias analysis.
      std::string tail = built.text.substr(drop);
      // Takes the two permitted function adaptors out of the text behind the invalidation.
      // Whatever still contains "function" afterwards is a function pass that could ask for the
      // abandoned result.
      for (const char* reader : {"function(inlinereportmakecurrent<stand-in>)",
                                 "function(annotation-remarks)"}) {
        const size_t at = tail.find(reader);
        ASSERT_NE(at, std::string::npos) << reader << " in " << tail;
        // One occurrence of each is removed. A second adaptor of the same kind would stay in the
        // text and fail the check after the loop.
        tail.erase(at, std::strlen(reader));
      }
      EXPECT_EQ(tail.find("function"), std::string::npos) << tail;
    }
}

TEST(PipelineExtension, ForceInlineHintsNeedBothDataLayoutFlags) {
  // Only with "enable-npm-dtrans" and the builder's own flag, at the head
  // of module simplification, before LLVM's inliner; at O0 never.
  struct Row {
    const char* name;
    OptimizationLevel level;
    bool npmDTrans;
    bool forceInline;
    size_t count;
  } rows[] = {
      {"O2", OptimizationLevel::O2, false, false, 0},
      {"O2 -enable-npm-dtrans", OptimizationLevel::O2, true, false, 0},
      {"O2 flag alone", OptimizationLevel::O2, false, true, 0},
      {"O2 both", OptimizationLevel::O2, true, true, 1},
      {"O3 both", OptimizationLevel::O3, true, true, 1},
      {"O1 both", OptimizationLevel::O1, true, true, 1},
      {"O0 both", OptimizationLevel::O0, true, true, 0},
  };
  for (const Row& row : rows) {
    // The two switches live in different places: one is a pipeline option, the other belongs to
    // the state handed to the builder. The rows try each alone and both together, so a builder
    // that looks at just one of them fails.
    PipelineOptions options = BackendDefaults();
    options.EnableNPMDTrans = row.npmDTrans;
    PassBuilderExtensionState state;
    state.DTransForceInline = row.forceInline;
    const Built built = Build(row.level, options, state);
    EXPECT_EQ(built.Count("dtrans-force-inline-op"), row.count) << row.name;
    if (row.count == 0)
      continue;
    // This builder has no name for the class; the registry's callback
    // adds it under its own.
    const size_t hints = built.text.find("DTransForceInlineOPPass");
    // The hints must be set before the inliner acts on them, so their position is compared with
    // that of the first inliner found as a complete name.
    const size_t inliner = built.Find("inline");
    ASSERT_NE(hints, std::string::npos) << built.text;
    EXPECT_LT(hints, inliner) << built.text;
  }
}

TEST(PipelineExtension, ParallelRegionsGoWhereVpooptPutsThem) {
  // The places differ so much between the rows that each brings its own function of checks instead
  // of a list of names. What all rows share, the warnings, is tested after that function returns.
  struct Row {
    const char* name;
    OptimizationLevel level;
    unsigned vpoopt;
    std::function<void(const Built&)> check;
  } rows[] = {
      {"vpoopt 1: lowered in early simplification", OptimizationLevel::O2, 1,
       [](const Built& b) {
         const std::vector<std::string> names = b.Names();
         // The assertion protects the indexing below and leaves only this function when it fails;
         // the warning checks in the loop still run. The nine names fix the order at the head of
         // the pipeline, with the two paropt passes between speculation and TBAA propagation.
         ASSERT_GE(names.size(), 9u);
         EXPECT_EQ(names[0], "zemyx-opt-report-setup");
         EXPECT_EQ(names[1], "inlinereportsetup");
         EXPECT_EQ(names[2], "inlineforceinline");
         EXPECT_EQ(names[3], "inlinelists");
         EXPECT_EQ(names[4], "aggressive-speculation");
         EXPECT_EQ(names[5], "vpo-paropt-config");
         EXPECT_EQ(names[6], "vpo-paropt-target-inline");
         EXPECT_EQ(names[7], "tbaa-prop");
         EXPECT_EQ(names[8], "lower-subscript");
         EXPECT_EQ(b.Count("vpo-paropt"), 1u);
         EXPECT_EQ(b.Count("vpo-paropt-prepare"), 1u);
         // No inliner-pipeline insertion: one inliner wrapper only.
         EXPECT_EQ(b.text.find("cgscc("), b.text.rfind("cgscc(devirt"))
             << "an inliner before the main one";
         EXPECT_TRUE(b.Has("vpo-paropt-translate-inst-properties"));
         EXPECT_TRUE(b.Has("vpo-paropt-shared-privatization"));
       }},
      {"vpoopt 2: lowered after the extra early inliner", OptimizationLevel::O2, 2,
       [](const Built& b) {
         EXPECT_EQ(b.Count("vpo-paropt"), 1u);
         EXPECT_EQ(b.Count("vpo-paropt-prepare"), 1u);
         // The extra inliner is the first call-graph adaptor of the text, and the main one is
         // recognised by its "devirt" wrapper. The lowering has to lie between them: after early
         // inlining has exposed the regions, before the main inliner sees the lowered code.
         const size_t extraInliner = b.text.find("cgscc(");
         const size_t lowering = b.Find("vpo-paropt");
         const size_t mainInliner = b.text.find("cgscc(devirt");
         EXPECT_LT(extraInliner, lowering);
         EXPECT_LT(lowering, mainInliner);
         EXPECT_NE(b.text.find("openmp-opt,globaldce", lowering), std::string::npos);
       }},
      {"O0 vpoopt 2", OptimizationLevel::O0, 2,
       [](const Built& b) {
         const std::vector<std::string> names = b.Names();
         ASSERT_GE(names.size(), 7u);
         EXPECT_EQ(names[0], "zemyx-opt-report-setup");
         EXPECT_EQ(names[1], "inlinereportsetup");
         EXPECT_EQ(names[2], "inlineforceinline");
         EXPECT_EQ(names[3], "inlinelists");
         EXPECT_EQ(names[4], "kelto-opt-level-analysis-init");
         EXPECT_EQ(names[5], "vpo-paropt-config");
         EXPECT_EQ(names[6], "lower-subscript");
         EXPECT_EQ(b.Count("vpo-paropt"), 1u);
         EXPECT_FALSE(b.Has("vpo-paropt-shared-privatization"));
         EXPECT_FALSE(b.Has("vplan-vec"));
         // Without the O0 vectoriser the lowering cleans the directives up.
         EXPECT_TRUE(b.Has("vpo-directive-cleanup"));
         EXPECT_TRUE(b.Has("vpo-cfg-simplify"));
         // At O0 the lowering comes without the OpenMP optimisation that follows it in the O2 row.
         // The comparison of first and last globaldce further down likewise shows that the
         // lowering brings no global clean-up of its own here.
         EXPECT_EQ(b.text.find("openmp-opt"), std::string::npos);
         // The build's own vectoriser setting, from "enable-o0-vectorization".
         EXPECT_EQ(b.runForO0, std::optional<bool>(false));
         // Only the coroutine clean-up's global clean-up.
         EXPECT_EQ(b.text.find("globaldce"), b.text.rfind("globaldce"));
       }},
      {"vpoopt 0: nothing", OptimizationLevel::O2, 0,
       [](const Built& b) { EXPECT_FALSE(b.HasPrefix("vpo-paropt")); }},
  };
  for (const Row& row : rows) {
    PipelineOptions options = BackendDefaults();
    // Parallel regions are requested in every row and only vpoopt varies. The row with vpoopt 0
    // then shows that this option switches the lowering off even though paropt asks for it.
    options.ParOpt = 0x3f;
    options.VPOOpt = row.vpoopt;
    SCOPED_TRACE(row.name);
    const Built built = Build(row.level, options);
    row.check(built);
    const bool lowered = row.vpoopt != 0;
    EXPECT_EQ(built.warnings.size(), lowered ? 1u : 0u);
    if (lowered && !built.warnings.empty()) {
      EXPECT_EQ(built.warnings[0], "-paropt has no effect yet: parallel-region lowering is not built");
    }
  }
}

/// The loop optimiser's passes as (name, limiter) at speed level `L` and
/// size level `S`, the vectoriser in the loop optimiser on, throughput mode
/// 0, the extended rows left out.
Recorded LoopOptRows(unsigned L, unsigned S, bool frameworkOnly) {
  const auto None = LoopOptLimiter::None;
  const auto Full = LoopOptLimiter::FullLoopOpt;
  // Most rows depend on one of these two flags. O3 has levels 3/0 and sets both; Os has 2/1 and
  // sets neither, so its list lacks the rows marked `speed` as well as those marked `O3`; O2 with
  // 2/0 sets only `speed`.
  const bool O3 = L == 3;
  const bool speed = S == 0;
  struct Row {
    const char* name;
    LoopOptLimiter limiter;
    bool present;
  };
  // These surround the transformations and are present at every level, including a build with the
  // bare framework. They carry no limiter, as they have to run on functions that the
  // transformations skip.
  const Row setup[] = {{"vpo-cfg-restructuring", None, true},
                       {"pragma-omp-ordered-simd-extract", None, true},
                       {"pragma-omp-simd-if", None, true},
                       {"hir-ssa-deconstruction", None, true},
                       {"hir-temp-cleanup", None, true}};
  // The order is part of what is tested, so passes that run repeatedly are listed repeatedly.
  // hir-lmm, for instance, occurs three times under different conditions. hir-vplan-vec has two
  // entries with the Light and the Full limiter, so a function marked "light" runs the first and
  // one marked "full" the second.
  const Row transforms[] = {
      {"hir-normalize-casts", None, true},
      {"hir-propagate-casted-iv", None, true},
      {"hir-loop-concatenation", Full, O3},
      {"hir-pm-symbolic-tripcount-completeunroll", Full, O3},
      {"hir-array-transpose", None, O3},
      {"hir-conditional-temp-sinking", None, speed},
      {"hir-loop-peeling", None, speed},
      {"hir-early-opt-predicate", None, speed},
      {"hir-lmm", Full, speed && O3},
      {"hir-store-result-into-temp-array", Full, speed && O3},
      {"hir-aos-to-soa", Full, speed},
      {"hir-backward-temp-dependencies-resolver", None, speed},
      {"hir-runtime-dd", None, speed},
      {"hir-mv-const-ub", None, speed},
      {"hir-sinking-for-perfect-loopnest", None, true},
      {"hir-non-zero-sinking-for-perfect-loopnest", None, true},
      {"hir-pragma-loop-blocking", None, true},
      {"hir-loop-distribute-loopnest", Full, true},
      {"hir-loop-interchange", Full, true},
      {"hir-generate-qbl-call", None, true},
      {"hir-loop-blocking", Full, true},
      {"hir-undo-sinking-for-perfect-loopnest", None, true},
      {"hir-dead-store-elimination", None, true},
      {"hir-minmax-recognition", None, true},
      {"hir-identity-matrix-idiom-recognition", None, true},
      {"hir-lower-small-memset-memcpy", None, speed},
      {"hir-pre-vec-complete-unroll", None, speed},
      {"hir-cond-ldst-motion", None, true},
      {"hir-dead-store-elimination", None, true},
      {"hir-memory-reduction-sinking", None, speed},
      {"hir-lmm", None, true},
      {"hir-min-max-blob-to-select", None, true},
      {"hir-last-value-computation", None, true},
      {"hir-loop-reroll", None, true},
      {"hir-loop-collapse", None, true},
      {"hir-loop-fusion", None, true},
      {"hir-dead-store-elimination", None, true},
      {"hir-loop-independent-scalar-repl", None, true},
      {"hir-opt-var-predicate", None, speed},
      {"hir-temp-array-transpose", None, speed},
      {"hir-loop-distribute-memrec", Full, speed},
      {"hir-loop-reversal", None, true},
      {"hir-loop-rematerialize", None, true},
      {"hir-multi-exit-loop-reroll", None, true},
      {"hir-idiom", None, true},
      {"hir-if-reversal", None, true},
      {"hir-unroll-and-jam", Full, speed},
      {"hir-mv-variable-stride", Full, speed},
      {"hir-opt-predicate", None, speed},
      {"hir-special-opt-predicate", None, speed},
      {"hir-lmm", None, speed},
      {"hir-memory-reduction-sinking", None, speed},
      {"hir-loop-independent-scalar-repl", None, speed},
      {"hir-vec-dir-insert", LoopOptLimiter::LoopOpt, speed},
      {"hir-vplan-vec", LoopOptLimiter::LightLoopOpt, speed},
      {"hir-vplan-vec", Full, speed},
      {"hir-post-vec-complete-unroll", None, speed},
      {"hir-general-unroll", None, speed},
      {"hir-scalarrepl-array", None, true},
      {"hir-nontemporal-marking", Full, O3},
      {"hir-prefetching", Full, O3},
  };
  // The way back out of the loop optimiser. Only addsub-reassoc depends on the level here, so the
  // bare framework at O2 expects the 5 rows of the setup and 6 of these 7, which makes 11.
  const Row tail[] = {{"hir-cg", None, true},
                      {"vpo-cfg-restructuring", None, true},
                      {"vpo-rename-operands", None, true},
                      {"lower-subscript", None, true},
                      {"loop-carried-cse", None, true},
                      {"addsub-reassoc", None, O3},
                      {"vpo-restore-operands", None, true}};
  Recorded rows;
  // A generic lambda, because the three tables are arrays of different lengths and thus of
  // different types. Taking the parameter by reference keeps the array's length, which the loop
  // over it needs.
  auto take = [&rows](const auto& table) {
    for (const Row& row : table)
      if (row.present)
        rows.emplace_back(row.name, row.limiter);
  };
  take(setup);
  // The bare framework skips the transformations but keeps the entry and the exit. Without the
  // exit the function would be left in the form that the setup created.
  if (!frameworkOnly)
    take(transforms);
  take(tail);
  return rows;
}

/// The passes between the vectoriser block's operand restore and the
/// vectoriser run after the loop optimiser.
Recorded LoopOptBlock(const Built& built) {
  // Cuts the loop optimiser's part out of the recorded list by looking for its neighbours. The
  // result can then be compared entry by entry with the table of LoopOptRows().
  Recorded block;
  bool inside = false;
  for (size_t i = 0; i < built.passes.size(); ++i) {
    const std::string& name = built.passes[i].first;
    if (!inside && name == "pragma-omp-simd-if") {
      inside = true;
      continue;
    }
    if (inside && name == "vpo-cfg-restructuring" && i + 1 < built.passes.size() &&
        built.passes[i + 1].first == "pragma-omp-ordered-simd-extract" &&
        (i + 2 >= built.passes.size() || built.passes[i + 2].first != "pragma-omp-simd-if"))
      break;
    if (inside)
      block.push_back(built.passes[i]);
  }
  // If the end is never recognised, the block reaches to the end of the list. The caller compares
  // the sizes first, so this case ends in a failure instead of a match by accident.
  return block;
}

TEST(PipelineExtension, LoopOptimiserPassesInOrderWithTheirLimiters) {
  struct Row {
    const char* name;
    OptimizationLevel level;
    bool frameworkOnly;
  } rows[] = {
      {"O3 -loopopt=2", OptimizationLevel::O3, false},
      {"Os -loopopt=2", OptimizationLevel::Os, false},
      {"O2 -loopopt-framework-only", OptimizationLevel::O2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PipelineOptions options = BackendDefaults();
    // The framework option is tried alone, with the loop-optimiser mode left at its default. It
    // must be sufficient to bring the setup and the exit into the pipeline.
    if (row.frameworkOnly)
      options.LoopOptFrameworkOnly = true;
    else
      options.LoopOpt = LoopOptMode::Full;
    const Built built = Build(row.level, options);
    const Recorded expected =
        LoopOptRows(row.level.getSpeedupLevel(), row.level.getSizeLevel(), row.frameworkOnly);
    const Recorded block = LoopOptBlock(built);
    // The sizes are asserted before the loop, because the loop indexes both lists with one counter
    // and would read past the shorter one otherwise.
    ASSERT_EQ(block.size(), expected.size());
    for (size_t i = 0; i < block.size(); ++i)
      EXPECT_EQ(block[i], expected[i]) << "row " << i << ": " << expected[i].first;
    // The marker takes the early subscript lowering's place.
    ASSERT_GE(built.Names().size(), 7u);
    // In the default pipeline index 6 holds the early lower-subscript, after the setup passes, the
    // speculation and the first TBAA propagation. With the loop optimiser on, the marker stands
    // there and subscripts survive until the loop optimiser has used them.
    EXPECT_EQ(built.Names()[6], "loop-opt-marker");
    // The one lowering left is the one in the tail of the loop optimiser's block. A second would
    // mean that the early lowering had been kept beside the marker.
    EXPECT_EQ(built.Count("lower-subscript"), 1u);
    // SSA deconstruction is built: the option has an effect.
    EXPECT_TRUE(built.warnings.empty()) << built.warnings.front();
  }
  // The throughput mode drops two passes.
  PipelineOptions throughput = BackendDefaults();
  // O3 with the full loop optimiser is the setting in which both passes would be present, as the
  // table of LoopOptRows() shows, so their absence below comes from the throughput mode.
  throughput.LoopOpt = LoopOptMode::Full;
  throughput.Throughput = ThroughputMode::SingleJob;
  const Built single = Build(OptimizationLevel::O3, throughput);
  EXPECT_FALSE(single.Has("hir-cond-ldst-motion"));
  EXPECT_FALSE(single.Has("hir-nontemporal-marking"));
  // Without the vectoriser in the loop optimiser its rows go, the unrolling
  // stays.
  PipelineOptions noHIRVectoriser = BackendDefaults();
  noHIRVectoriser.LoopOpt = LoopOptMode::Full;
  noHIRVectoriser.VPlanDriverHIR = false;
  const Built noHIR = Build(OptimizationLevel::O3, noHIRVectoriser);
  EXPECT_FALSE(noHIR.Has("hir-vplan-vec"));
  EXPECT_FALSE(noHIR.Has("hir-vec-dir-insert"));
  EXPECT_TRUE(noHIR.Has("hir-general-unroll"));
  EXPECT_FALSE(noHIR.Has("pragma-omp-ordered-simd-extract") &&
               noHIR.Count("pragma-omp-simd-if") > 1);
}

TEST(PipelineExtension, ARegisteredPassReplacesItsStandIn) {
  PipelinePassRegistry registry = PipelinePassRegistry::withStandInsFor({"vplan-vec"});
  EXPECT_TRUE(registry.isStandIn(PipelineInsertionPoint::LoopOptAndVPO, "vplan-vec"));
  // Counts how often the pipeline asks the registry for the pass. The lambda refers to this
  // variable, so it has to outlive every build made from the registry.
  int added = 0;
  registry.registerFunctionPass("vplan-vec",
                                [&added](FunctionPassManager& FPM, const PipelinePassArgs&) {
                                  ++added;
                                  FPM.addPass(MarkFunction<42>());
                                });
  EXPECT_FALSE(registry.isStandIn(PipelineInsertionPoint::LoopOptAndVPO, "vplan-vec"));
  // An entry for one insertion point wins there only.
  registry.registerModulePass(
      "vpo-paropt",
      [](ModulePassManager& MPM, const PipelinePassArgs&) { MPM.addPass(MarkModule<43>()); },
      PipelineInsertionPoint::InlinerPipeline);
  EXPECT_FALSE(registry.isStandIn(PipelineInsertionPoint::InlinerPipeline, "vpo-paropt"));
  EXPECT_TRUE(registry.isStandIn(PipelineInsertionPoint::ModuleSimplification, "vpo-paropt"));

  MarkedBuilder marked;
  PipelineOptions options = BackendDefaults();
  // Parallel regions have to be requested, or the entry for vpo-paropt would never be asked for.
  // With vpoopt at its default of 2 the lowering goes into the inliner pipeline, the point for
  // which the replacement was registered.
  options.ParOpt = 1;
  ExtendedPassBuilder builder(marked.PB, marked.PTO, nullptr, options, registry);
  ModulePassManager MPM =
      builder.buildPerModuleDefaultPipeline(OptimizationLevel::O2, ThinOrFullLTOPhase::None);
  const std::string text = marked.Print(MPM);
  EXPECT_EQ(added, 1);
  EXPECT_NE(text.find("MarkFunction<42>"), std::string::npos) << text;
  EXPECT_EQ(text.find("vplan-vec"), std::string::npos);
  EXPECT_NE(text.find("MarkModule<43>"), std::string::npos);
  // A built pass on the parallel-region road: the option has an effect.
  EXPECT_TRUE(builder.getInertOptionWarnings().empty());
}

// The process-wide registry is built once.
TEST(PipelineExtension, TheDefaultRegistryIsBuiltOnce) {
  // Holding a reference and comparing addresses proves that both calls give the same object. Code
  // that keeps a pointer to the default registry, as the optimiser configuration does, relies on
  // this.
  const PipelinePassRegistry& registry = PipelinePassRegistry::getDefault();
  EXPECT_EQ(&PipelinePassRegistry::getDefault(), &registry);
  // The clean-up is the default registry's own pass.
  EXPECT_FALSE(registry.isStandIn(PipelineInsertionPoint::LoopOptAndVPO, "hir-temp-cleanup"));
}

TEST(PipelineExtension, TheStandInTableIsOneRowPerName) {
  StringSet<> names;
  StringSet<> passStandIns;
  for (const PipelineStandInRow& row : getPipelineStandInRows()) {
    // insert() reports in `second` whether the name was new, so a name listed twice fails at its
    // second row.
    EXPECT_TRUE(names.insert(row.PassName).second) << row.PassName;
    // The conversion to StringRef makes this a comparison of characters. Comparing the raw
    // pointers would only compare addresses.
    EXPECT_NE(StringRef(row.Family), "") << row.PassName;
    if (row.IRKind != PipelineStandInRow::ModuleAnalysis)
      passStandIns.insert(row.PassName);
  }
  // Every pass the extensions add with every road on has an entry, or is
  // built already.
  PipelineOptions everything = BackendDefaults();
  // Turns on every road that adds passes through the registry, so that the loop below sees as many
  // names as possible. An option added to the extensions later belongs here too, or its passes
  // escape the check.
  everything.LoopOpt = LoopOptMode::Full;
  everything.ParOpt = 0x3f;
  everything.PreLoopOptVPOPasses = true;
  everything.EnableVecClone = true;
  everything.VecOpt = true;
  everything.ConvertToSubsBeforeLoopOpt = true;
  everything.EnableVPOParoptLoopFuseCollapse = true;
  // Two levels are needed since O0 is built along a different road and adds passes, such as
  // zemyx-debug, that the optimising pipelines do not contain.
  for (OptimizationLevel level : {OptimizationLevel::O0, OptimizationLevel::O3}) {
    const Built built = Build(level, everything);
    for (const auto& [name, limiter] : built.passes)
      EXPECT_TRUE(names.contains(name) || !PipelinePassRegistry::getDefault().isStandIn(
                                              PipelineInsertionPoint::Anywhere, name))
          << name;
    // And each shows in the printed pipeline under its name, a stand-in pass
    // marked as one (an analysis prints as "require<name>").
    for (const auto& [name, limiter] : built.passes) {
      const bool marked = passStandIns.contains(name);
      EXPECT_NE(built.text.find(marked ? name + "<stand-in>" : name), std::string::npos) << name;
    }
    if (level == OptimizationLevel::O3) {
      // One name is also checked with its surrounding commas. This shows that it is printed as an
      // element of its own within a longer sequence and not merely as a part of some other name.
      EXPECT_NE(built.text.find(",hir-loop-fusion<stand-in>,"), std::string::npos) << built.text;
    }
  }
}

TEST(PipelineExtension, LimiterDecidesByTheLoopOptPipelineAttribute) {
  LLVMContext context;
  // Five functions cover the states of the attribute: missing, the three known values and one
  // unknown value, "heavy". The limiter of a pass decides for each function from this attribute
  // alone.
  auto module = ParseIR(R"(
define void @absent() { ret void }
define void @none() "loopopt-pipeline"="none" { ret void }
define void @light() "loopopt-pipeline"="light" { ret void }
define void @full() "loopopt-pipeline"="full" { ret void }
define void @heavy() "loopopt-pipeline"="heavy" { ret void }
)",
                        context);
  ASSERT_TRUE(module);
  // Values 2 and 3 accept exactly one attribute value each. Value 4 accepts every function whose
  // attribute is present and not "none", even the unknown "heavy". Values 0 and 1 and those
  // without an enumerator, 5 and 100, restrict nothing.
  struct Row {
    uint32_t limiter;
    const char* runsOn;
  } rows[] = {
      {0, "absent none light full heavy"}, {1, "absent none light full heavy"},
      {2, "full"},                         {3, "light"},
      {4, "light full heavy"},             {5, "absent none light full heavy"},
      {100, "absent none light full heavy"},
  };
  for (const Row& row : rows) {
    const auto limiter = static_cast<LoopOptLimiter>(row.limiter);
    std::string ran;
    // Writes down the function it runs on, so the string shows which functions the limiter let
    // through. The pass manager visits functions in module order, and the expected strings list
    // them in the order of the definitions above.
    struct Note : PassInfoMixin<Note> {
      std::string* ran;
      PreservedAnalyses run(Function& F, FunctionAnalysisManager&) {
        *ran += (ran->empty() ? "" : " ") + F.getName().str();
        return PreservedAnalyses::all();
      }
      // Gives the pass a fixed name that does not depend on how the compiler spells a class
      // defined inside a function.
      static StringRef name() { return "note-pass"; }
    };
    FunctionPassManager FPM;
    // The pass is an aggregate whose first member is its base class, hence the empty braces ahead
    // of the pointer. The limiter is bound to the pass at this point, not to the pass manager.
    addLimitedPass(FPM, Note{{}, &ran}, limiter);
    PassBuilder PB;
    // The managers are built anew for each limiter, so no cached result from one round can
    // influence the next.
    ZemyxTest::AnalysisManagers managers(PB);
    ModulePassManager MPM;
    MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
    MPM.run(*module, managers.MAM);
    EXPECT_EQ(ran, row.runsOn) << "limiter " << row.limiter;
    // A module always runs.
    EXPECT_TRUE(LimitingInstrumentation::shouldRun(limiter, Any(static_cast<const Module*>(
                                                                 module.get()))));
  }

  std::string log;
  raw_string_ostream logStream(log);
  // Wraps a pass by hand and gives it a stream, to see the message that a skipped function leaves.
  // The function "light" does not meet the Full limiter, so the wrapped mark does not run and the
  // log gets one line.
  LoopOptLimitedPass<MarkFunction<1>> limited(MarkFunction<1>(), LoopOptLimiter::FullLoopOpt,
                                              &logStream);
  FunctionAnalysisManager FAM;
  PassBuilder PB;
  PB.registerFunctionAnalyses(FAM);
  limited.run(*module->getFunction("light"), FAM);
  EXPECT_EQ(log, "Skipping pass " + MarkFunction<1>::name().str() +
                     " on light due to incompatible Full LoopOpt limiter on pass\n");
  // The wrapper answers with the name of the pass inside it. Printed pipelines and the table from
  // class name to pass name therefore treat a limited pass like the bare one.
  EXPECT_EQ(LoopOptLimitedPass<MarkFunction<1>>::name(), MarkFunction<1>::name());

  std::string names;
  raw_string_ostream namesStream(names);
  // Covers each named value and one beyond them. An unknown value such as 7 prints as "None", in
  // line with the table above, where unknown values put no limit on a pass.
  for (uint32_t value : {0u, 1u, 2u, 3u, 4u, 7u})
    namesStream << static_cast<LoopOptLimiter>(value) << "|";
  EXPECT_EQ(names, "None|No LoopOpt|Full LoopOpt|Light LoopOpt|LoopOpt|None|");
}

// The streaming-store buffering comes with the loop optimiser's road at
// speed 2 or more, right before an instruction combining, with the build's
// target settings cached at the start of module optimisation.
TEST(PipelineExtension, StreamingStoreBufferingRunsOnTheLoopOptimiserRoad) {
  // The rows combine the three ways onto the loop optimiser's road with the speed level. The last
  // row asks for the full loop optimiser at O1 and must still not get the pass, because the level
  // is too low.
  struct Row {
    const char* name;
    OptimizationLevel level;
    LoopOptMode loopOpt;
    bool frameworkOnly;
    size_t count;
  } rows[] = {
      {"O2", OptimizationLevel::O2, LoopOptMode::None, false, 0},
      {"O3 -loopopt=2", OptimizationLevel::O3, LoopOptMode::Full, false, 1},
      {"O2 -loopopt=1", OptimizationLevel::O2, LoopOptMode::LightWeight, false, 1},
      {"O2 -loopopt-framework-only", OptimizationLevel::O2, LoopOptMode::None, true, 1},
      {"O1 -loopopt=2", OptimizationLevel::O1, LoopOptMode::Full, false, 0},
  };
  for (const Row& row : rows) {
    PipelineOptions options = BackendDefaults();
    options.LoopOpt = row.loopOpt;
    options.LoopOptFrameworkOnly = row.frameworkOnly;
    const Built built = Build(row.level, options);
    EXPECT_EQ(built.Count("unaligned-nontemporal"), row.count) << row.name;
    if (row.count == 0)
      continue;
    const size_t at = built.Find("unaligned-nontemporal");
    ASSERT_NE(at, std::string::npos) << row.name;
    const size_t next = built.text.find(',', at);
    ASSERT_NE(next, std::string::npos) << row.name;
    // Compares the 13 characters from that comma on, which are the comma, the 11 letters of
    // instcombine and '<'. A combining pass further along would not satisfy this; it has to be the
    // very next element.
    EXPECT_EQ(built.text.compare(next, 13, ",instcombine<"), 0)
        << row.name << ": " << built.text.substr(at, 60);
    // The pass reads cached target settings, so the analysis must be required earlier in the
    // pipeline. It is enough that the first request lies before the pass.
    const size_t settings = built.text.find("require<zemyx-target-settings>");
    ASSERT_NE(settings, std::string::npos) << row.name;
    EXPECT_LT(settings, at) << row.name;
  }
}

TEST(PipelineExtension, OptionsAreOursWithTheirHelpTexts) {
  struct Row {
    const char* name;
    const char* help;
    // Most options are hidden, so that is the default and only the others state their visibility.
    // An option moved to another group of `--help` needs its row changed here.
    cl::OptionHidden hidden = cl::Hidden;
  } rows[] = {
      {"zemyx-opt-report",
       "Option for enabling the formation of optimization reports and controling its verbosity",
       cl::NotHidden},
      {"zemyx-opt-report-phases",
       "Option for selectively generating optimization reports for some of the compiler phases"},
      {"zemyx-opt-report-emitter",
       "Option for choosing the way compiler outputs the optimization reports", cl::NotHidden},
      {"zemyx-opt-report-file",
       "What file to write opt-report, inlining report, and register allocation report output "
       "to. Special values include 'stdout' which writes opt-report to stdout and 'stderr' which "
       "writes to stderr. Default is 'stderr'.",
       cl::NotHidden},
      {"zemyx-opt-report-use-absolute-paths",
       "Whether to use absolute paths in optimization reports. If not set, this is determined "
       "automatically from the module.",
       cl::NotHidden},
      {"zemyx-opt-report-mangled-names",
       "Whether to use mangled function names in optimization reports.", cl::NotHidden},
      {"debug-optimization-report-options-pass",
       "Enable debug output for optimization report creation"},
      {"disable-zemyx-ir-optreport-emitter", "Disable IR optimization report emitter"},
      {"tight-loop-emitter-run", "Run tight loop emitter pass"},
      {"tight-loop-emitter-cycle-len-limit",
       "The longest length of cycle that is considered as a tight loop"},
      {"tight-loop-emitter-relax", "Make more cycles reported by relaxing tightness conditions"},
      {"zemyx-opt-report-meta-tree",
       "Whether to use the new metadata tree format. This is currently off by default, but the "
       "option will be enabled by default and then removed when all of the changes to support "
       "this are available."},
      {"loopopt", "Runs loop optimization passes"},
      {"loopopt-framework-only", "Enables loopopt framework without any transformation passes"},
      {"hir-parser-max-scev-expr-size", "Maximum size of SCEV expr which is allowed to be parsed"},
      {"force-hir-dd-analysis", "forces graph construction for every request"},
      {"hir-dd-analysis-verify", "DD graph built for Levels:"},
      {"hir-dd-analysis-dump-nodes", "List of node numbers to dump their DD graph"},
      {"hir-dd-test-assume-loop-fusion", "Demand Driven DD test invoked from Loop Fusion"},
      {"hir-dd-test-skip-lin-refs-test", "Skip linearized refs test"},
      {"hir-dd-test-varying-base-mode",
       "Influence how we use AA when encountering pointers with varying bases", cl::ReallyHidden},
      {"hir-dd-test-assume-no-loop-carried-dep",
       "Assumes that no loop carried dependencies exist for certain loops according to mode"},
      {"hir-parser-remove-dbg-intrin", "Remove llvm.dbg.* intrinsics from HIR (default: true)"},
      {"hir-verify-quality",
       "Verify quality of HIR (default=false), whether attributes are not too conservative"},
      {"hir-verify-cf-def-level",
       "Verify consistency of control-flow-related def-level attribute (default=true)"},
      {"disable-hir-optreport-emitter", "Disable HIR optimization report emitter"},
      {"disable-hir-temp-cleanup", "Disable HIR temp cleanup"},
      {"hir-cg-preserve-region-opt-report",
       "Show HIR regions as separate levels in optimization reports"},
      {"hir-cg-force-baseptr-splat", "Force broadcast of base pointer for vector type"},
      {"force-hir-cg", "Force HIR CodeGen for all regions unconditionally."},
      {"force-hir-cg-funcs",
       "List of functions where HIR CodeGen will be forced for them. If the function is not in "
       "the list, then it will take the regular path. Function names must be comma separated."},
      {"force-hir-cg-region-nums",
       "List of HIR regions where HIR CodeGen will be forced for them. If the region is not in "
       "the list, then it will take only the regular path. Region numbers must be comma "
       "separated."},
      {"disable-hir-cg", "Disable HIR CodeGen for all regions unconditionally."},
      {"disable-hir-cg-funcs",
       "List of functions where HIR CodeGen will be disabled for them. If the function is not in "
       "the list, then it will take the regular path. Function names must be comma separated."},
      {"disable-hir-cg-region-nums",
       "List of HIR regions where HIR CodeGen will be disable for them. If the region is not in "
       "the list, then it will take only the regular path. Region numbers must be comma "
       "separated."},
      {"vpoopt", "Runs all VPO passes"},
      {"paropt", "Run VPO Paropt Pass"},
      {"vplan-driver", "Enable VPlan Driver"},
      {"vplan-driver-hir", "Enable VPlan Driver"},
      {"pre-loopopt-vpo-passes", "Run VPO passes before loopot"},
      {"post-loopopt-vpo-passes", "Run VPO passes after loopot"},
      {"enable-vec-clone", "Run Vector Function Cloning"},
      {"vecopt", "Run VPO Vecopt Pass"},
      {"enable-o0-vectorization", "Enable vectorization at O0 optimization level"},
      {"enable-device-simd", "Enable VPlan vectorzer for SIMD on device"},
      {"convert-to-subs-before-loopopt",
       "Enables conversion of GEPs to subscripts before loopopt"},
      {"throughput-opt", "Specifies if compiler should optimize for throughput performance"},
      {"enable-vpo-paropt-shared-privatization", "Enable VPO Paropt Shared Privatization pass."},
      {"enable-vpo-paropt-loop-fuse-collapse", "Enable VPO Paropt Loop Fuse and Collapse pass."},
      {"enable-vpo-paropt-target-inline", "Enable VPO Paropt Target Inline pass."},
      {"enable-npm-dtrans", "Enable DTrans optimizations"},
      {"sycl-force-vf", ""},
      {"sycl-force-prefer-vector-width", ""},
      {"sycl-enable-byval-byref-function-call-vectorization",
       "Enable direct function call vectorization for byval/byref functions"},
      {"sycl-kernel-work-item-analysis-counters",
       "Print the work-item analysis's fixed-point counters"},
      {"vplan-enable-scalvec-analysis",
       "Enable analysis to compute scalar/vector nature of instructions in VPlan."},
      {"vplan-default-trip-count",
       "Default estimate for the loop trip count, if can't be determined through other ways"},
      {"vplan-plain-dump", "Print plain VPlan IR"},
      {"vplan-force-uds-reduction-vectorization", "Force vectorization of UDS reduction."},
      {"vplan-enable-hir-private-arrays", "Enable private arrays for HIR path."},
      {"vplan-enable-f90-dv", "Enable OMP SIMD private support for Fortran Dope Vectors."},
      {"vplan-nested-simd-strategy", "How to vectorize nested SIMD loops"},
      {"use-simd-channels", "use simd versions of read/write pipe functions"},
      {"vplan-enable-nested-simd", "Allow nesting of different SIMD regions"},
      {"vplan-import-orig-bb-names",
       "Import incoming LLVM IR BasicBlocks' names. The names should not match those created "
       "by the VPlan pass to avoid name collisions as they are imported without unification."},
      {"vpo-paropt-parse-tile-as-interchange",
       "Experimental: parse TILE construct as INTERCHANGE construct."},
      {"vpo-wrninfo-print-verbosity",
       "Verbosity of the region graph dump of print<vpo-wrninfo>: 0 present values only, 1 "
       "absent ones too, 2 whole blocks, 3 the block list, 4 its blocks in full"},
      {"vplan-enable-names", "Print VP Operands using VPValue's Name member."},
      {"vplan-dump-external-defs-hir", "Print HIR VPExternalDefs."},
      {"vplan-dump-live-inout", "Print live-ins and live-outs of main loop"},
      {"vplan-print-block-frequencies", "Print block frequencies of VPBasicBlocks"},
      {"vplan-preserve-uniform-branches", "Preserve uniform branches during linearization."},
      {"disable-vplan-predicator", "Disable VPlan predicator."},
      {"vplan-enable-bool-cmp-peephole",
       "Enable peephole optimization on comparisons of boolean values"},
      {"vplan-enable-liveout-remat",
       "Enable live-outs rematerialization in inner loops to avoid extra recurrence introduced "
       "by LoopCFU."},
      {"vplan-da-ignore-integer-overflow",
       "Allow VPlan's divergence analysis to ignore integer overflow checks."},
      {"vplan-da-enable-and-optimization",
       "Allow VPlan's divergence analysis to enable 'and' clamping optimization."},
      {"vplan-da-enable-zext-optimization",
       "Allow VPlan's divergence analysis to enable 'zext' optimization by ignoring wrapping "
       "behavior."},
      {"vplan-verify-da", "Run sanity-check on VPlan divergence analysis"},
      {"vplan-da-print-largest-vf",
       "Largest vector factor of the divergence analysis that print<vplan-divergence> runs"},
      {"vplan-print-legality", "Print SIMD clause data structure details in VPlan legality."},
      {"vplan-entities-dump", "Print VPlan entities"},
      {"vplan-enable-soa-phis",
       "Allow phi nodes for SOA pointers. I.e. if it's disabled the only accesses like a[i] for "
       "SOA arrays are allowed, any constructions like *a++ will bailout of SOA transformation."},
      {"vplan-dump-soa-info", "Display information about SOA Analysis on loop-entities."},
      {"vplan-force-dyn-alignment", "Force dynamic peeling for alignment."},
      {"vplan-calc-min-profitable-dyn-peel-tc",
       "Whether to calculate and emit a minimum trip count check when dynamic peeling. At "
       "runtime, if the real TC is less than the value computed for that particular loop, "
       "peeling will be skipped."},
      {"vplan-consider-all-stores-nontemporal-for-peeling",
       "Whether to treat all stores as if they were marked nontemporal."},
      {"vplan-max-dependency-chain-depth",
       "The maximum depth for which a dependency chain will be computed. If a dependency chain "
       "is longer than this, dependency chain analysis will bailout."},
      {"vplan-disable-verification", "Disable VPlan H-CFG verification"},
      {"vplan-cm-cache-line-size", "Defines size of a cache line (in bytes)"},
      {"vplan-cm-print-analysis", "Dump analysis avaiable for instruction in Cost Model dumps."},
      {"vplan-cm-print-additional-cost-kinds",
       "Additional cost kinds to display for each instruction in cost model dumps"},
      {"vplan-cm-store-cost-adjustment", "Store cost adjustment on top of TTI value"},
      {"vplan-cm-load-cost-adjustment", "Load cost adjustment on top of TTI value"},
      {"vplan-cm-default-call-cost", "Default cost of a call"},
      {"vplan-cm-call-cost-vf-bias", "VF bias is the cost of a call"},
      {"vplan-cm-prohibit-zmm-low-pumping",
       "The flag to prohibit the calls vectorization with vector factors that lead to pumping on "
       "zmm targets when -mprefer-vector-width=256 is used. Kvlm functions are not affected"},
      {"vplan-cm-check-opt-gathers",
       "The flag to check whether a gather can be optimized during scalarization"},
      {"vplan-cm-max-struct-size-with-dword-index",
       "Allows cost modelling to use 32 bits index size for structs of sizes less than or equal "
       "to the value specified by this knob"},
      {"vplan-cm-store-fwd-penalty", "Store-forward penalty, for each element"},
      {"vplan-cost-print-vf", "Vector factors print<vplan-cost> prices plans at"},
      {"vplan-cost-print-predicated", "print<vplan-cost> predicates the plans first"},
      {"vplan-bool-op-heavy-threshold",
       "Percentage of boolean values above which a loop counts as boolean-heavy", cl::NotHidden},
      {"vplan-min-bool-instr-count", "Minimum number of boolean values for the boolean-heavy test",
       cl::NotHidden},
      {"vplan-skip-unnecessary-rem-eval",
       "Skip remainder evaluation once the cost exceeds the scalar loop cost", cl::NotHidden},
      {"vplan-adjust-vf-list",
       "Derive the default vector factors from the loop's data types; false uses widths 8 and 64",
       cl::NotHidden},
      {"vplan-force-loop-vf",
       "Force the vector factor of the main vector loop of one loop (LoopID:VF)"},
      {"vplan-force-loop-uf",
       "Force the unroll factor of the main vector loop of one loop (LoopID:UF)"},
      {"vplan-vec-range", "Vectorise only loops whose number lies in a range ([~]Start[:End])"},
      {"vplan-allow-scalar-stores",
       "Allow scalar stores that no private, last-private or reduction clause covers (may "
       "produce incorrect code)"},
      {"vplan-enable-vconflict-idioms",
       "Recognise memory updates a[idx[i]] op= v whose lanes may address one element, and "
       "vectorise them with conflict detection"},
      {"vplan-force-uf", "Unroll factor forced for every loop; 0: none"},
      {"vplan-optimize-masked-uniform-stores",
       "Store a uniform value to a uniform address under a mask once, behind a test of the "
       "mask"},
      {"vplan-planner-test-stop", "Where vplan-planner-test stops and prints"},
      {"vplan-enable-non-masked-vectorized-remainder", "Allow the non-masked vector remainder"},
      {"disable-vplan-codegen",
       "Disable VPO codegen, when true, the pass stops at VPlan creation"},
      {"vplan-report-loop-number", "Print vectorizer's internal loop number in the opt report"},
      {"enable-vplan-outer-loop-hir", "Enable vectorization of outer loops in VPlan HIR path"},
      {"vpo-vplan-build-stress-test", "Construct VPlan for every loop (stress testing)",
       cl::NotHidden},
      {"vplan-build-stress-only-innermost",
       "When stress testing is enable, construct VPlan only for innermost loops"},
      {"vplan-force-build", "Construct VPlan even if loop is not supported (only for development)"},
      {"vplan-build-vect-candidates",
       "Construct VPlan for vectorization candidates (CG stress testing)"},
      {"vplan-enable-peeling",
       "Enable generation of peel loops to improve alignment of memory accesses"},
      {"vplan-enable-peeling-hir",
       "Enable generation of peel loops to improve alignment of memory accesses in HIR path"},
      {"vplan-enable-general-peeling",
       "Enable peeling in general. When true this effectively enables static peeling, dynamic "
       "peeling needs an additional switch (-vplan-enable-peeling) to be enabled. When false "
       "disables any peeling. Pragma [no]dynamic_align always overrides both switches."},
      {"vplan-enable-general-peeling-hir",
       "Enable peeling in general for HIR path. When true this effectively enables static "
       "peeling, dynamic peeling needs an additional switch (-vplan-enable-peeling-hir) to be "
       "enabled. When false disables any peeling. Pragma [no]dynamic_align always overrides "
       "both switches."},
      {"vplan-byval-transform-llvm", "Transform vector byval args for LLVM."},
      {"vplan-enable-masked-variant", "Create masked-mode twins of the plans"},
      {"enable-zemyx-advanced-opts", "Enable the advanced code-generation optimisations"},
      {"enable-andersen", "Enable Andersen's Alias Analysis"},
      {"enable-non-lto-global-var-opt",
       "Enable register promotion for global vars outside of the LTO."},
      {"dtrans-usecrulecompat", ""},
      {"dtransop-allow-typed-pointers",
       "Use the DTrans opaque pointers passes even when the IR is using typed pointers"},
      {"dtrans-merge-padded-structs", ""},
      {"dtrans-mem-layout-level", ""},
      {"enable-dtrans-soatoaos-prepare", "Enable DTrans SOAToAOSPrepare"},
      {"enable-dtrans-soatoaos", "Enable DTrans SOAToAOS"},
      {"enable-dtrans-transpose", "Enable DTrans Transpose"},
      {"enable-dtrans-deletefield", "Enable DTrans delete field"},
      {"enable-dtrans-reusefield", "Enable DTrans reuse field"},
      {"enable-tbaa-prop", "Enable Tbaa Propagation"},
      {"enable-std-container-opt", "Enable std::container alias metadata"},
      {"enable-load-coalescing", "Enable load coalescing"},
      {"enable-arg-noalias-prop", "Enable noalias propagation for function arguments."},
      {"enable-frem-int-rem",
       "Compute remainders of integral floating-point values with integer arithmetic"},
      {"inline-inline-list", "Force inlining of functions/callsites", cl::ReallyHidden},
      {"inline-noinline-list", "Force not inlining of functions/callsites", cl::ReallyHidden},
      {"inline-recursive-list", "Force recursive inlining of functions/callsites", cl::ReallyHidden},
      {"inline-forceinline", "Treat inline routines as forceinline", cl::ReallyHidden},
      {"load-coalescing-min-group-size", "Coalesce at least 'MinGroupSizeOpt' vector loads"},
      {"load-coalescing-allow-scalars", "Allow load coalescing of scalar types (for debugging)"},
      {"load-coalescing-sanity-checks", "Sanity checks to ease debugging !"},
      {"disable-mf-replacement",
       "Disable replacement of math-instruction like u/i-div and i/s-rem with scalar KVLM "
       "function."},
      {"mf-x86-target", "Perform only conversions for x86 targets."},
      {"addsub-reassoc-enable", "Enable addsub reassociation."},
      {"addsub-reassoc-max-bb-iters",
       "Maximum number of times we try to perform reassociation in basic block."},
      {"addsub-reassoc-simplify-trunks", "Enable simplification of trunks."},
      {"addsub-reassoc-simplify-chains", "Enable simplification of chains."},
      {"addsub-reassoc-canonicalize-group", "Enable canonicalization of groups."},
      {"addsub-reassoc-memcan-max-group-size",
       "The maximum group size to be considered for mem canonicalization."},
      {"addsub-reassoc-memcan-max-lookup-depth",
       "The maximum distance we are going to search for matching groups within BestGroups."},
      {"addsub-reassoc-max-scoring-depth", "The maximum search depth to find the optimal scoring."},
      {"addsub-reassoc-max-distributed-instructions",
       "The maximum number of allowed operations to distribute into a tree (exploiting "
       "distributive property)."},
      {"addsub-reassoc-unshare-leaves", "Enable growing the trees towards shared leaves"},
      {"addsub-reassoc-verifier", "Enable addsub verifier."},
      {"addsub-reassoc-max-unshared-leaves",
       "The maximum number of attempts for adding shared nodes to the trees."},
      {"addsub-reassoc-max-tree-size-diff",
       "The maximum tree size difference allowed within a cluster of trees."},
      {"addsub-reassoc-max-cluster-size", "The maximum size of a cluster of trees."},
      {"addsub-reassoc-max-cluster-search", "Limit the search performed while forming clusters."},
      {"addsub-reassoc-tree-match-threshold",
       "Trees match only if at least this number (%) of leaves match."},
      {"addsub-reassoc-min-cluster-size",
       "A cluster has to be at least this big to be considered for reassoc."},
      {"addsub-reassoc-max-tree-size", "Limit the size of the addsub reassoc expressions."},
      {"addsub-reassoc-max-tree-count", "Maximum number of trees to build."},
      {"kelto-opt-level", "Command line option to set opt level"},
      {"dtrans-outofboundsok", "", cl::ReallyHidden},
      {"loopopt-stress-testing-mode", "Stress testing mode for loopopt"},
      {"disable-hir-regions-func-list", "Disables HIR region creation for the given list of functions."},
      {"hir-create-function-level-region",
       "force HIR to create a single function level region instead of creating regions for "
       "individual loopnests"},
      {"hir-create-function-level-region-filter-func",
       "force HIR to create a single region for the given function.", cl::ReallyHidden},
      {"disable-hir-create-fusion-regions",
       "Disable HIR to create regions for multiple loopssuitable for loop fusion"},
      {"disable-hir-pragma-bailout", "Disable HIR bailout for non unroll/vectorizer loop metadata"},
      {"hir-allow-large-integers", "Option to allow integers greater than 64 bits in HIR"},
      {"hir-allow-convergent-calls", "Option to allow convergent calls in HIR"},
      {"hir-loop-or-bb-inst-threshold",
       "Threshold for maximum number of instructions allowed in a HIR loop or a non-loop basic "
       "block"},
      {"hir-region-number-threshold",
       "Threshold for number of regions to create HIR for, 0 means no threshold"},
      {"hir-region-print-cost-model-stats",
       "Print statistics used by the cost model to decide whether to build HIR region"},
      {"hir-cost-model-throttling", "Throttles loops deemed non-profitable by the cost model"},
      {"hir-loop-call-threshold",
       "Threshold for maximum number of call instructions allowed in a HIR loop"},
      {"hir-loop-if-threshold", "Threshold for maximum number of ifs allowed in a HIR loop"},
      {"hir-loop-if-nest-threshold",
       "Threshold for maximum number of nested ifs allowed in a HIR loop"},
      {"outer-ivdep-bb-threshold",
       "Threshold for maximum number of bblocks allowed in outer ivdep loop"},
      {"hir-huge-loop-size", "Threshold for huge loop size"},
      {"hir-allow-loop-materialization-regions",
       "Option to allow formation of regions for loop materialization"},
      {"hir-loop-materialization-bb-size",
       "Threshold for number of instructions allowed in the basic block which may be a loop "
       "materialization candidate"},
      {"hir-region-lexical-insertion-func-size-threshold",
       "Threshold for number of basic blocks allowed in the function when we try lexical "
       "insertion of materialized regions"},
      {"iv-split-loop-depth-threshold", "Loop depth threshold for enabling IV Split"},
      {"iv-sext-promote-scale-threshold", "Scale threshold for enabling IV SExt promote"},
      {"inline-for-switch-min-cases", "Min number of switch cases required to trigger heuristic"},
      {"disable-unaligned-nontemporal", ""},
      {"unaligned-nontemporal-buffer-size", ""},
      {"unaligned-nontemporal-avx2-libfunc",
       "Always use the AVX2 version of __libvhq_nontemporal_store"},
      {"ip-cloning-loop-heuristic", "", cl::ReallyHidden},
      {"ip-cloning-switch-heuristic", "", cl::ReallyHidden},
      {"ip-cloning-if-heuristic", "", cl::ReallyHidden},
      {"ip-cloning-force-heuristics-off", "", cl::ReallyHidden},
      {"ip-cloning-num-formal-uses-explored-limit", "", cl::ReallyHidden},
      {"ip-spe-cloning-phi-limit", "", cl::ReallyHidden},
      {"ip-cloning-ivdep-min", "", cl::ReallyHidden},
      {"new-double-callsite-inlining-heuristics", "", cl::ReallyHidden},
      {"max-bb-inner-double-external-fxn", "", cl::ReallyHidden},
      {"max-bb-outer-double-external-fxn", "", cl::ReallyHidden},
      {"min-callee-args-double-external", "", cl::ReallyHidden},
      {"min-callee-ivdep-loops-double-external", "", cl::ReallyHidden},
      {"inlining-for-deep-ifs", "Option that enables inlining for deeply nested IFs", cl::ReallyHidden},
      {"inlining-min-if-depth", "Minimal depth of IF nest to trigger inlining", cl::ReallyHidden},
      {"inlining-for-address-computations", "Option that enables inlining for address computations", cl::ReallyHidden},
      {"inlining-for-ac-loop-depth", "Nesting level of the loop in which appears the callsite.", cl::ReallyHidden},
      {"inlining-for-ac-min-arg-refs", "Minimal number of arguments appearing in array accesses inside callee.", cl::ReallyHidden},
      {"inlining-dummy-args-min-arg-count", "Minimum number of args for dummy-args function", cl::ReallyHidden},
      {"inlining-dummy-args-min-series-length", "Minimum length of series for dummy-args function", cl::ReallyHidden},
      {"inlining-dummy-args-min-series-match", "Minimum matching length in series for dummy-args function", cl::ReallyHidden},
      {"inlining-dummy-args-min-callsite-count", "Minimum callsite count for dummy-args function", cl::ReallyHidden},
      {"inlining-small-app-max-extra-callbases", "Maximum number of extra calls to inline in small app", cl::ReallyHidden},
      {"inline-tbb-parallel-min-callbase-match", "Min CallBase match for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-tbb-parallel-max-callbase-match", "Max CallBase match for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-tbb-parallel-for-min-arg-match", "Minimum arg match for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-tbb-parallel-for-min-arg-total", "Minimum arg total for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-tbb-parallel-max-depth", "Max depth for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-tbb-parallel-for-max-width", "Max width for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-tbb-parallel-for-min-funcs", "Min functions for preferred inline under tbb parallel for", cl::ReallyHidden},
      {"inline-assumed-shape-min-args", "Min args to trigger assumed shape args heuristic", cl::ReallyHidden},
      {"inline-assumed-shape-bonus", "Bonus for assumed shape array heuristic", cl::ReallyHidden},
      {"inlining-dyn-alloca-adjustable", "Allow inlining of functions with adjustable dynamic allocas", cl::ReallyHidden},
      {"inline-aggressively-with-dynamic-allocas", "Inline aggressively with dynamic allocas"},
      {"inlining-dyn-alloca-adjustable-max-count", "Maximum number of dynamic allocas to add to caller", cl::ReallyHidden},
      {"inlining-dyn-alloca-special-arg-count", "Minimum number of special args for extra hoisting of dynamic allocas", cl::ReallyHidden},
      {"inlining-dyn-alloca-max-char-array-size", "Maximum size of char array which is dynamic alloca exception", cl::ReallyHidden},
      {"inline-for-array-struct-arg-min-uses", "Min number of uses for array-struct-arg heuristic"},
      {"inline-for-array-struct-arg-min-caller-args",
       "Min number of caller args for array-struct-arg heuristic"},
      {"inline-expose-local-arrays-min-args", "Minimum args for expose local arrays candidate",
       cl::ReallyHidden},
      {"inline-expose-local-arrays-min-calls", "Minimum calls for expose local arrays candidate",
       cl::ReallyHidden},
      {"inline-expose-local-arrays-min-array-args",
       "Minimum array args for expose local arrays candidate", cl::ReallyHidden},
      {"inline-expose-local-arrays-min-dims", "Minimum dimensions for expose local arrays candidate",
       cl::ReallyHidden},
      {"inline-expose-local-arrays-max-depth",
       "Maximum traversal depth for expose local arrays candidate", cl::ReallyHidden},
      {"inlining-for-fusion-heuristics", "", cl::ReallyHidden},
      {"inline-for-fusion-num-callsites", "", cl::ReallyHidden},
      {"inline-for-fusion-min-arg-refs",
       "Min number of arguments appearing in loop candidates for fusion"},
      {"inline-for-fusion-loop-nest-depth", "Min depth of loop nest for link time inlining for fusion"},
      {"inline-for-fusion-small-app-function-limit", "Max user Function count in inlining for fusion"},
      {"inline-for-early-fusion-num-bbs", "", cl::ReallyHidden},
      {"inline-for-early-fusion-num-switches", "", cl::ReallyHidden},
      {"inline-for-early-fusion-num-cases", "", cl::ReallyHidden},
      {"inline-for-early-fusion-num-ret-phi-inputs", "", cl::ReallyHidden},
  };
  // The table is filled by the constructors of the global option objects. An option whose object
  // is not linked into the test program or a loaded library is simply absent and fails the lookup
  // below.
  const auto& options = cl::getRegisteredOptions();
  for (const Row& row : rows) {
    auto it = options.find(row.name);
    ASSERT_NE(it, options.end()) << row.name;
    // Help texts are compared character by character, spelling and punctuation included. Any
    // change to a text in the sources has to be repeated in the table.
    EXPECT_EQ(it->second->HelpStr, row.help) << row.name;
    EXPECT_EQ(it->second->getOptionHiddenFlag(), row.hidden) << row.name;
    // The option object is ours: LLVM's library registers none of these
    // names (had it, loading both would have failed).
    Dl_info where{};
    // Asks the dynamic loader which loaded image holds the option object. This works because the
    // options are global objects inside an executable or library; a result of 0 would mean that
    // the address belongs to none, and `where` would hold nothing usable.
    ASSERT_NE(dladdr(it->second, &where), 0) << row.name;
    EXPECT_EQ(std::string(where.dli_fname).find("libLLVM"), std::string::npos)
        << row.name << " lives in " << where.dli_fname;
  }
}

/// Parses `args` in a child process; its exit code says how `check` found
/// the options afterwards (0 good), 100 a parse failure.
int ParseInChild(std::vector<const char*> args, std::function<bool()> check) {
  // Parsing changes global option values for good, so it happens in a forked copy of the process.
  // The parent's options stay as they are, and each call starts from the same state.
  const pid_t child = fork();
  if (child == 0) {
    // The parser takes the first argument for the program name and skips it. Without this entry
    // the first option under test would be ignored.
    args.insert(args.begin(), "child");
    std::string errors;
    raw_string_ostream stream(errors);
    // Passing a stream makes the parser return false on an error instead of ending the process
    // itself. Exit code 101 separates a failure that left no message from an ordinary one with
    // code 100.
    if (!cl::ParseCommandLineOptions(static_cast<int>(args.size()), args.data(), "", &stream))
      _exit(errors.empty() ? 101 : 100);
    // _exit() ends the child without running exit handlers or flushing buffers inherited from the
    // parent, so the test output is not written twice. Assertions made in the child would not
    // reach the parent either, which is why `check` returns a bool.
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and yields -1. This differs from 0, so a crash
  // cannot pass for a successful parse.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PipelineExtension, OptionValuesParseAndBadOnesAreRefused) {
  EXPECT_EQ(PipelineOptions{}.VPOOpt, 2u);
  // The option without a value selects the full loop optimiser, while "-loopopt=1" in the next
  // case selects the lightweight one. The check runs in the child, where the parsed values exist.
  EXPECT_EQ(ParseInChild({"-loopopt"},
                         [] { return PipelineOptions::fromCommandLine().LoopOpt == LoopOptMode::Full; }),
            0);
  // Several options are parsed together and then read back through fromCommandLine(), which shows
  // that each value arrives in its own field.
  EXPECT_EQ(ParseInChild({"-loopopt=1", "-paropt=33", "-vpoopt=1", "-throughput-opt=1"},
                         [] {
                           const PipelineOptions o = PipelineOptions::fromCommandLine();
                           return o.LoopOpt == LoopOptMode::LightWeight && o.ParOpt == 33 &&
                                  o.VPOOpt == 1 && o.Throughput == ThroughputMode::SingleJob;
                         }),
            0);
  // The check always returns true here, so a non-zero result can only come from the parse or from
  // an abnormal end of the child. The three cases are a number out of range, a word and a
  // non-numeric count.
  for (const char* bad : {"-loopopt=3", "-throughput-opt=x", "-vpoopt=abc"})
    EXPECT_NE(ParseInChild({bad}, [] { return true; }), 0) << bad;
  // A list of call-site counts with an empty or non-numeric entry.
  for (const char* bad : {"-inline-for-fusion-num-callsites=", "-inline-for-fusion-num-callsites=3,x"})
    EXPECT_NE(ParseInChild({bad}, [] { return true; }), 0) << bad;
  // The code generator's region lists take region numbers only.
  for (const char* bad : {"-force-hir-cg-region-nums=x", "-disable-hir-cg-region-nums=1,x"})
    EXPECT_NE(ParseInChild({bad}, [] { return true; }), 0) << bad;
  EXPECT_EQ(ParseInChild({"-force-hir-cg-region-nums=1,2", "-disable-hir-cg-funcs=f,g"},
                         [] { return true; }),
            0);
}

/// Runs the default (type 0) or hand-assembled (type 1) optimiser on `M`
/// without built-ins, its log in `log`; whether the build failed.
bool OptimizeWithoutBuiltins(Module& M, bool typeOne, std::string& log) {
  // The list stays empty, so nothing is linked in and the module must be complete in itself. It is
  // declared before the optimiser, as is the configuration, and both therefore outlive it.
  SmallVector<Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  std::unique_ptr<Zemyx::OpenCL::DeviceBackend::Optimizer> optimizer;
  // Both classes are used through their common base. The rest of the function is the same for
  // either pipeline, and the callers can run one check over both.
  if (typeOne)
    optimizer = std::make_unique<Zemyx::OpenCL::DeviceBackend::OptimizerOCL>(M, builtins, config);
  else
    optimizer = std::make_unique<Zemyx::OpenCL::DeviceBackend::OptimizerLTO>(M, builtins, config);
  raw_string_ostream logStream(log);
  optimizer->Optimize(logStream);
  return optimizer->hasFatalError();
}

/// The optimisation errors `name` of `registry` at `point` reports on a
/// module of three functions: one with a directive region, one with a
/// directive region and subscripts, one with neither.
std::vector<std::string> RefusalsOf(const PipelinePassRegistry& registry,
                                    PipelineInsertionPoint point, const char* name) {
  // Collects the printed text of every diagnostic instead of letting LLVM write it out. The vector
  // belongs to the caller and is reached by pointer, because the handler itself is handed over to
  // the context.
  struct Collect : DiagnosticHandler {
    std::vector<std::string>* out;
    explicit Collect(std::vector<std::string>* out) : out(out) {}
    bool handleDiagnostics(const DiagnosticInfo& info) override {
      std::string text;
      raw_string_ostream stream(text);
      DiagnosticPrinterRawOStream printer(stream);
      info.print(printer);
      out->push_back(text);
      // Returning true tells the context that the diagnostic has been dealt with. With false, LLVM
      // would print it and, for an error, end the process.
      return true;
    }
  };
  // Declared before the context, which owns the handler that points here. The vector is thus still
  // alive when the context and its handler are destroyed.
  std::vector<std::string> errors;
  LLVMContext context;
  context.setDiagnosticHandler(std::make_unique<Collect>(&errors));
  auto module = ParseIR(R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
define void @simd() {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @both(ptr %p) {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) %p, i64 1, i64 0)
  store i32 0, ptr %q
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @plain(ptr %p) {
  store i32 0, ptr %p
  ret void
}
)",
                        context);
  FunctionPassManager FPM;
  // The result says whether the registry could add anything under this name at this point. Without
  // the check an unknown name would give an empty pass manager, and the empty list of errors would
  // look like a legitimate answer.
  EXPECT_TRUE(registry.addFunctionPass(FPM, point, name)) << name;
  PassBuilder PB;
  ZemyxTest::AnalysisManagers managers(PB);
  ModulePassManager MPM;
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  MPM.run(*module, managers.MAM);
  return errors;
}

// Until their passes exist directive regions are refused where the
// refusing stand-ins stood: beside the built subscript lowering and the
// loop-optimiser marker, but not again after the loop optimiser, which the
// marker precedes. The stand-ins themselves refuse subscripts as well.
TEST(PipelineExtension, DirectiveRegionsStayRefusedBesideTheBuiltLowering) {
  const std::string simd = "Function \"simd\": directive regions are not supported yet";
  const std::string both = "Function \"both\": directive regions are not supported yet";
  const std::string subscripts = "Function \"both\": subscript intrinsics are not supported yet";
  // The two registries are compared by address later to label a failure, and the rows hold
  // pointers to them, so both need to stay in place for the whole test.
  static const PipelinePassRegistry standIns = PipelinePassRegistry::withStandIns();
  const PipelinePassRegistry& built = PipelinePassRegistry::getDefault();
  struct Row {
    const PipelinePassRegistry* registry;
    PipelineInsertionPoint point;
    const char* name;
    std::vector<std::string> errors;
  } rows[] = {
      {&standIns, PipelineInsertionPoint::O0Pipeline, "lower-subscript", {simd, both, subscripts}},
      {&standIns, PipelineInsertionPoint::ModuleSimplification, "loop-opt-marker",
       {simd, both, subscripts}},
      {&built, PipelineInsertionPoint::O0Pipeline, "lower-subscript", {simd, both}},
      {&built, PipelineInsertionPoint::ModuleSimplification, "lower-subscript", {simd, both}},
      {&built, PipelineInsertionPoint::Anywhere, "lower-subscript", {simd, both}},
      {&built, PipelineInsertionPoint::ModuleSimplification, "loop-opt-marker", {simd, both}},
      {&built, PipelineInsertionPoint::LoopOptAndVPO, "lower-subscript", {}},
  };
  for (const Row& row : rows) {
    // The lists are compared whole, so the order counts: errors come in the order of the functions
    // in the module, and the function without intrinsics must not be mentioned.
    std::vector<std::string> errors = RefusalsOf(*row.registry, row.point, row.name);
    EXPECT_EQ(errors, row.errors) << row.name << " at point "
                                  << static_cast<unsigned>(row.point)
                                  << (row.registry == &built ? " (built)" : " (stand-ins)");
  }
}

/// Builds the spir64 kernel k of `ir` (whose "sycl-optlevel" is `@LEVEL@`)
/// at `level` with pipeline `typeOne` or the default one, and runs it as one
/// work-item over `pointers`; false (with a failure recorded) when the
/// build or the run fails.
bool BuildAndRunAtLevel(std::string ir, const char* level, bool typeOne,
                        const std::vector<const void*>& pointers) {
  BackendTest::StartBackend();
  // The number 7 is the length of "@LEVEL@". The text must contain the marker, because replace()
  // throws when it is given the position of a failed search. Only the first marker is replaced.
  // The parameter is taken by value, so the caller's text stays reusable.
  ir.replace(ir.find("@LEVEL@"), 7, level);
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  config.passManagerType = typeOne ? 1 : 0;
  Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
  // A null result means that the build failed. The object returned owns the machine code and must
  // live until the kernel has finished, which is why it is kept here until the function returns.
  auto jit = BackendTest::BuildAndJit(compiler, ir);
  if (!jit)
    return false;
  // The lookup returns a value or an error, and LLVM insists that an error is taken out before the
  // object dies. Converting it to text for the failure message does that.
  auto entry = jit->lookup("k");
  if (!entry) {
    ADD_FAILURE() << toString(entry.takeError());
    return false;
  }
  // The pointers become the kernel's arguments in their order in the vector. The memory behind
  // them belongs to the caller, who inspects it after the run.
  return BackendTest::RunOneWorkItem(entry->toPtr<void*>(), pointers);
}

// Both pipelines, every level: a directive region fails the build, naming
// the function; a subscript is lowered, and its store lands where the
// subscript points.
TEST(PipelineExtension, UnloweredIntrinsicsFailTheBuildAtEveryLevel) {
  // Two pipelines at four levels, each with one kernel that must fail and one that must work. The
  // level is written into the kernel's attribute, because that is where the optimiser reads it
  // from.
  for (bool typeOne : {false, true})
    for (const char* level : {"0", "1", "2", "3"}) {
      const std::string where = std::string(typeOne ? "type 1" : "type 0") + " O" + level;
      const std::string text =
          std::string("target triple = \"x86_64-pc-linux-gnu\"\n"
                      "declare token @llvm.directive.region.entry()\n"
                      "declare void @llvm.directive.region.exit(token)\n"
                      "define spir_kernel void @k(ptr addrspace(1) %p) #0 {\n"
                      "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"() ]\n"
                      "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
                      "  ret void\n}\nattributes #0 = { \"sycl-optlevel\"=\"") +
          level + "\" }\n!sycl.kernels = !{!0}\n!0 = !{ptr @k}\n";
      LLVMContext context;
      auto module = ParseIR(text, context);
      ASSERT_TRUE(module) << text;
      std::string log;
      // The failure has to be reported by the optimiser itself, with the function's name in its
      // log. Merely leaving the region in place would shift the problem to code generation.
      EXPECT_TRUE(OptimizeWithoutBuiltins(*module, typeOne, log)) << where;
      EXPECT_NE(log.find("error: Function \"k\": directive regions are not supported yet\n"),
                std::string::npos)
          << where << "\n" << log;

      // Three elements with the target in the middle, so that a store on either side of the right
      // place is noticed.
      int32_t p[3] = {0, 0, 0};
      EXPECT_TRUE(BuildAndRunAtLevel(R"(
target triple = "spir64-unknown-unknown"
declare ptr addrspace(1) @llvm.zemyx.subscript.p1.i64.i64.p1.i64.i64(i8, i64, i64, ptr addrspace(1), i64, i64)
define spir_kernel void @k(ptr addrspace(1) %p) #0 {
  %q = call ptr addrspace(1) @llvm.zemyx.subscript.p1.i64.i64.p1.i64.i64(i8 0, i64 0, i64 4, ptr addrspace(1) elementtype(i32) %p, i64 1, i64 0)
  store i32 7, ptr addrspace(1) %q, align 4
  ret void
}
attributes #0 = { "sycl-optlevel"="@LEVEL@" }
)",
                                     level, typeOne, {p}))
          << where;
      EXPECT_EQ(p[0], 0) << where;
      // The subscript uses index 1 with a stride of 4 bytes from p, which is the address of the
      // second 32-bit element. The neighbours checked around it must keep their zeros.
      EXPECT_EQ(p[1], 7) << where;
      EXPECT_EQ(p[2], 0) << where;
    }
}

// Application bitcode may call every llvm.zemyx function; on every road
// (both pipelines, every level; also, in a process of its own, with TBAA
// propagation and the container cliques off) none reaches code generation,
// which would take a fake load for a crash and the others for undefined
// symbols: the kernel builds and computes what the calls stand for.
TEST(PipelineExtension, ZemyxCallsNeverReachCodeGeneration) {
  // One kernel with each kind of call. The stores go through the pointers that the calls return,
  // so removing a call wrongly, or putting a different pointer in its place, changes the memory
  // that the test reads afterwards.
  const char* const kernel = R"(
target triple = "spir64-unknown-unknown"
declare ptr addrspace(1) @llvm.zemyx.subscript.nonexact.p1.i64.i64.p1.i64.i64(i8, i64, i64, ptr addrspace(1), i64, i64)
declare ptr addrspace(1) @llvm.zemyx.fakeload.p1(ptr addrspace(1), metadata)
declare ptr addrspace(1) @llvm.zemyx.std.container.ptr.p1(ptr addrspace(1))
declare ptr addrspace(1) @llvm.zemyx.std.container.ptr.iter.p1(ptr addrspace(1))

; Returned, this fake load outlives TBAA propagation.
define internal ptr addrspace(1) @tagged(ptr addrspace(1) %p) noinline {
  %f = call ptr addrspace(1) @llvm.zemyx.fakeload.p1(ptr addrspace(1) %p, metadata !1)
  ret ptr addrspace(1) %f
}

define spir_kernel void @k(ptr addrspace(1) %out, ptr addrspace(1) %slots) #0 {
  %t = call ptr addrspace(1) @tagged(ptr addrspace(1) %out)
  store i32 9, ptr addrspace(1) %t, align 4, !tbaa !1
  %data.slot = load ptr addrspace(1), ptr addrspace(1) %slots, align 8
  %data = call ptr addrspace(1) @llvm.zemyx.std.container.ptr.p1(ptr addrspace(1) %data.slot)
  %it.slot = getelementptr inbounds ptr addrspace(1), ptr addrspace(1) %slots, i64 1
  %it.value = load ptr addrspace(1), ptr addrspace(1) %it.slot, align 8
  %it = call ptr addrspace(1) @llvm.zemyx.std.container.ptr.iter.p1(ptr addrspace(1) %it.value)
  %q = call ptr addrspace(1) @llvm.zemyx.subscript.nonexact.p1.i64.i64.p1.i64.i64(i8 0, i64 0, i64 8, ptr addrspace(1) elementtype(i32) %data, i64 1, i64 0)
  store i32 5, ptr addrspace(1) %q, align 4
  store i32 6, ptr addrspace(1) %it, align 4
  ret void
}
attributes #0 = { "sycl-optlevel"="@LEVEL@" }
!0 = !{!"int", !2, i64 0}
!1 = !{!0, !0, i64 0}
!2 = !{!"root"}
)";
  for (bool typeOne : {false, true})
    for (const char* level : {"0", "1", "2", "3"}) {
      const std::string where = std::string(typeOne ? "type 1" : "type 0") + " O" + level;
      // Fresh, zeroed buffers for every round; values left by an earlier level would hide a kernel
      // that stores nothing. `slots` holds the two pointers that the kernel loads as container
      // data and iterator.
      int32_t out[1] = {0};
      int32_t data[4] = {0, 0, 0, 0};
      int32_t iterated[1] = {0};
      void* slots[2] = {data, iterated};
      ASSERT_TRUE(BuildAndRunAtLevel(kernel, level, typeOne, {out, slots})) << where;
      EXPECT_EQ(out[0], 9) << where;
      // The subscript has index 1 and a stride of 8 bytes, which gives byte 8 of the buffer. With
      // 4-byte elements this is data[2], although the index is 1; a lowering that used the element
      // size as its stride would write data[1].
      EXPECT_EQ(data[2], 5) << where;
      EXPECT_EQ(data[0] + data[1] + data[3], 0) << where;
      EXPECT_EQ(iterated[0], 6) << where;
    }
}

// An llvm.zemyx call of no family the passes know (application bitcode may
// call any name) is left by every pass; code generation would crash on its
// metadata operand. On every road the build fails instead, naming the
// function and the callee.
TEST(PipelineExtension, UnknownZemyxCallsFailTheBuildBeforeCodeGeneration) {
  const char* const kernel = R"(
target triple = "spir64-unknown-unknown"
declare ptr addrspace(1) @llvm.zemyx.mystery.p1(ptr addrspace(1), metadata)
define spir_kernel void @k(ptr addrspace(1) %out) #0 {
  %q = call ptr addrspace(1) @llvm.zemyx.mystery.p1(ptr addrspace(1) %out, metadata !0)
  store i32 5, ptr addrspace(1) %q, align 4
  ret void
}
attributes #0 = { "sycl-optlevel"="@LEVEL@" }
!0 = !{!"x"}
)";
  BackendTest::StartBackend();
  for (bool typeOne : {false, true})
    for (const char* level : {"0", "1", "2", "3"}) {
      const std::string where = std::string(typeOne ? "type 1" : "type 0") + " O" + level;
      // A new copy for each round, since the replacement uses up the marker and the next level
      // needs it again.
      std::string ir = kernel;
      ir.replace(ir.find("@LEVEL@"), 7, level);
      BackendTest::TestCompilerConfig config;
      config.loadBuiltins = false;
      config.passManagerType = typeOne ? 1 : 0;
      Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
      // The module is parsed into the compiler's own context, as a build requires the module and
      // the compiler to share one. It is declared after the compiler and so is destroyed before
      // the context goes away.
      auto module = ParseIR(ir, *compiler.getLLVMContext());
      ASSERT_TRUE(module) << where;
      const BackendTest::BuildFailure failure = BackendTest::BuildExpectingFailure(compiler, *module);
      EXPECT_TRUE(failure.failed) << where;
      // The message has to name both the function and the callee, so that the author of the kernel
      // can find the call. The failing stage is also part of the text, which separates this from
      // an error raised by code generation.
      EXPECT_NE(failure.log.find("Function \"k\": the call of llvm.zemyx.mystery.p1 "
                                 "remains before code generation"),
                std::string::npos)
          << where << "\n"
          << failure.log;
    }
}

// With the directive clean-up switched off, a directive that reaches the
// end of the pipeline fails the build before code generation, naming its
// function; both pipelines.
TEST(PipelineExtension, DirectivesLeftForCodeGenerationFailTheBuild) {
  // The option that switches off the clean-up stays set once parsed, so the whole test runs in a
  // child process. Its result comes back as the exit code: 0 only when both pipelines behaved as
  // expected.
  EXPECT_EQ(ParseInChild({"-disable-vpo-directive-cleanup"}, [] {
              for (bool typeOne : {false, true}) {
                // Each pipeline gets its own context and its own copy of the module, because the
                // first run changes the module it is given.
                LLVMContext context;
                auto module = ParseIR(R"(target triple = "x86_64-pc-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define spir_kernel void @k(ptr addrspace(1) %p) {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
)",
                                      context);
                if (!module)
                  return false;
                std::string log;
                // Both conditions are needed: the build must fail, and it must fail with this
                // message. In this process the message speaks of directives that remain at the
                // end, unlike the "not supported yet" of the early refusal.
                if (!OptimizeWithoutBuiltins(*module, typeOne, log) ||
                    log.find("error: Function \"k\": directive region calls remain before code "
                             "generation") == std::string::npos)
                  return false;
              }
              return true;
            }),
            0);
}

} // namespace

namespace {

// Runs in processes of their own whose CL_CONFIG_LLVM_OPTIONS holds one bad
// value of a pipeline option: every build fails with the parser's message,
// and the process goes on.
TEST(PipelineOptionVariant, BadValueFailsEveryBuildWithTheParsersMessage) {
  // The variable is both the input of the backend and the text to look for. When it is missing the
  // test stops here, as it is meaningful only in a process started with a bad value.
  const char* options = std::getenv("CL_CONFIG_LLVM_OPTIONS");
  ASSERT_NE(options, nullptr);
  BackendTest::StartBackend();
  // Read after the backend has started. The parser's message must quote the offending option, so
  // that a user sees which part of the setting was refused.
  const std::string& error = Zemyx::OpenCL::DeviceBackend::Compiler::GetCommandLineError();
  EXPECT_NE(error.find(options), std::string::npos) << error;
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
  // Two builds with one compiler show that the error is kept and reported again. If it were
  // reported once and then cleared, the second build would go through with options that were never
  // applied.
  for (int build = 0; build < 2; ++build) {
    auto module = ParseIR("define void @k() { ret void }", *compiler.getLLVMContext());
    const BackendTest::BuildFailure failure = BackendTest::BuildExpectingFailure(compiler, *module);
    ASSERT_TRUE(failure.failed) << "the build succeeded";
    EXPECT_NE(failure.what.find(options), std::string::npos) << failure.what;
  }
}

} // namespace

namespace {

// Runs in the processes whose CL_CONFIG_LLVM_OPTIONS turns on an option whose
// passes are all stand-ins: each build logs one warning saying so, and
// succeeds.
TEST(PipelineWarningVariant, AnOptionWithoutItsPassesWarnsOncePerBuild) {
  // The variable may be missing, and a std::string must not be made from a null pointer, so the
  // null case is mapped to an empty string.
  const std::string options = std::getenv("CL_CONFIG_LLVM_OPTIONS") ? std::getenv("CL_CONFIG_LLVM_OPTIONS") : "";
  // Stays empty for every setting other than "-paropt=1". The loop below then takes the opposite
  // view and demands that no such warning appears at all.
  std::string expected;
  if (options == "-paropt=1")
    expected = "warning: -paropt has no effect yet: parallel-region lowering is not built\n";
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
  // The second build checks that the warning belongs to the build and not to the process: it has
  // to appear again in the log of the second build, and once in each.
  for (int build = 0; build < 2; ++build) {
    auto module = ParseIR("target triple = \"x86_64-pc-linux-gnu\"\n"
                          "define spir_kernel void @k() { ret void }\n"
                          "!sycl.kernels = !{!0}\n!0 = !{ptr @k}\n",
                          *compiler.getLLVMContext());
    // This helper is used for its log although the build is expected to succeed; the `failed`
    // member is tested to be false right after it.
    const BackendTest::BuildFailure result = BackendTest::BuildExpectingFailure(compiler, *module);
    EXPECT_FALSE(result.failed) << result.what << "\n" << result.log;
    const size_t at = result.log.find("has no effect yet");
    if (expected.empty()) {
      EXPECT_EQ(at, std::string::npos) << result.log;
      continue;
    }
    EXPECT_NE(result.log.find(expected), std::string::npos) << options << ": " << result.log;
    // The search resumes one character behind the first hit, so any second warning of this kind in
    // the same log is found, whichever option it concerns.
    EXPECT_EQ(result.log.find("has no effect yet", at + 1), std::string::npos) << result.log;
  }
}

} // namespace

namespace {

TEST(PipelineExtension, TheDefaultKernelPipelineCarriesTheVectoriserBlock) {
  // Level 0 and level 2 stand for the two roads through the builder. Most expectations are the
  // same code for both and flip with the flag o0.
  for (const char* level : {"0", "2"}) {
    LLVMContext context;
    auto module = ParseIR(std::string("target triple = \"x86_64-pc-linux-gnu\"\n"
                                      "define spir_kernel void @k() #0 { ret void }\n"
                                      "attributes #0 = { \"sycl-optlevel\"=\"") +
                              level + "\" }\n!sycl.kernels = !{!0}\n!0 = !{ptr @k}\n",
                          context);
    ASSERT_TRUE(module);
    SmallVector<Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    Zemyx::OpenCL::DeviceBackend::OptimizerLTO optimizer(*module, builtins, config);
    // Only the description is asked for and Optimize() is not called, so an empty kernel is
    // sufficient. What counts is the level that the optimiser reads from the kernel's attribute.
    const std::string pipeline = optimizer.describePipeline();
    const bool o0 = std::string(level) == "0";
    // Presence is compared with the level: the vectoriser must be there at O2 and must be missing
    // at O0. For zemyx-debug two lines further down the relation is reversed.
    EXPECT_EQ(pipeline.find("vplan-vec") != std::string::npos, !o0) << pipeline;
    EXPECT_EQ(pipeline.find("tight-loop-emitter") != std::string::npos, !o0) << pipeline;
    EXPECT_EQ(pipeline.find("zemyx-debug") != std::string::npos, o0) << pipeline;
    EXPECT_NE(pipeline.find("inlinereportemitter"), std::string::npos) << pipeline;
    EXPECT_EQ(pipeline.find("hir-"), std::string::npos) << pipeline;
    EXPECT_EQ(pipeline.find("vpo-paropt"), std::string::npos) << pipeline;
  }
}

// A registry that lacks a pass the pipelines name fails the build of the
// pipeline, naming the pass, at every level that adds it: the pipeline is
// never built without it.
TEST(PipelineExtension, APassWithoutAnEntryFailsThePipelineBuild) {
  // In this style the test program is started anew for the statement instead of continuing in a
  // bare fork, which is the dependable way when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (OptimizationLevel level : {OptimizationLevel::O0, OptimizationLevel::O2}) {
    // The statement runs in a child process that is expected to die with the given message on its
    // error output. Both roads are tried, since the missing pass is added at O0 as well as at the
    // optimising levels.
    EXPECT_DEATH(
        {
          Recorded passes;
          const PipelinePassRegistry registry = RecordingRegistry(passes, "inlinelists");
          MarkedBuilder marked;
          ExtendedPassBuilder builder(marked.PB, marked.PTO, nullptr, BackendDefaults(),
                                      registry);
          if (level == OptimizationLevel::O0)
            builder.buildO0DefaultPipeline(level, ThinOrFullLTOPhase::None);
          else
            builder.buildPerModuleDefaultPipeline(level, ThinOrFullLTOPhase::None);
        },
        "pipeline pass \"inlinelists\" has neither an entry nor a stand-in")
        << "O" << level.getSpeedupLevel();
  }
}

// The kernel pipelines run the real inline-hint pass: with
// "-inline-forceinline" a hinted callee of a kernel is inlined at O0, where
// only forced inlining runs, and without it the call stays.
TEST(PipelineExtension, TheKernelPipelineTurnsInlineHintsIntoForcedInlining) {
  for (bool force : {false, true}) {
    // Restores the option at the end of each round, so later tests see the default again. The
    // assertion below makes sure the name was found; without it both rounds would run with the
    // same setting and one would fail for a misleading reason.
    ScopedFlag flag("inline-forceinline", force);
    ASSERT_TRUE(flag.exists());
    LLVMContext context;
    // The callee is internal and merely hinted, not marked as always inline. The kernel's level is
    // 0, where a hint by itself has no effect, so inlining can only be the result of the hint
    // having been turned into a demand.
    auto module = ParseIR(R"(
target triple = "x86_64-pc-linux-gnu"
define internal void @hinted(ptr addrspace(1) %p) #1 {
  store i32 7, ptr addrspace(1) %p
  ret void
}
define spir_kernel void @k(ptr addrspace(1) %p) #0 {
  call void @hinted(ptr addrspace(1) %p)
  ret void
}
attributes #0 = { "sycl-optlevel"="0" }
attributes #1 = { inlinehint }
!sycl.kernels = !{!0}
!0 = !{ptr @k}
)",
                          context);
    ASSERT_TRUE(module);
    SmallVector<Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    // Names the process-wide registry explicitly, so the passes that run are those of the default
    // registry and not entries from a recording registry like the ones used by the tests above.
    config.m_PassRegistry = &PipelinePassRegistry::getDefault();
    std::string log;
    raw_string_ostream stream(log);
    Zemyx::OpenCL::DeviceBackend::OptimizerLTO optimizer(*module, builtins, config);
    optimizer.Optimize(stream);
    ASSERT_FALSE(optimizer.hasFatalError()) << log;
    // Looked up again after the optimisation, which may have rebuilt parts of the module. The
    // assertion also shows that the kernel itself survived.
    const Function* kernel = module->getFunction("k");
    ASSERT_TRUE(kernel);
    // Goes through all instructions of the kernel and remembers whether any of them still calls
    // @hinted. Indirect calls have no called function, so this is tested before the name is read.
    bool calls = false;
    for (const BasicBlock& block : *kernel)
      for (const Instruction& instruction : block)
        if (const auto* call = dyn_cast<CallBase>(&instruction))
          calls |= call->getCalledFunction() && call->getCalledFunction()->getName() == "hinted";
    // With the option the call must be gone, without it the call must still be there. The second
    // half matters as much as the first: it shows that O0 does not inline the callee anyway.
    EXPECT_EQ(calls, !force) << (force ? "-inline-forceinline" : "default");
  }
}

} // namespace
