// The default kernel pipeline: which kernel passes it runs, in which order,
// for every optimisation level and build option; the build log and the
// failure flag of the optimiser.

#include "BackendTestSupport.h"
#include "PipelineCorpusModules.h"

#include "compiler/OptimizerLTO.h"
#include "compiler/PipelinePassRegistry.h"

#include <gtest/gtest.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/IR/DiagnosticHandler.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/ModuleSlotTracker.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ParseIR;

namespace {

/// How a module asks for its optimisation level.
enum class Level { DisabledOverO3, OptLevel0, O1, O2, O3 };

struct Build {
  Level level;
  bool cl30;
  bool debug;
  bool relaxed;
  bool profiling;

  bool Optimized() const { return level != Level::DisabledOverO3 && level != Level::OptLevel0; }
  std::string Name() const {
    static const char* const levels[] = {"-cl-opt-disable over O3", "optlevel 0", "O1", "O2",
                                         "O3"};
    return std::string(levels[static_cast<int>(level)]) + (cl30 ? " CL3.0" : " CL1.2") +
           (debug ? " -g" : "") + (relaxed ? " relaxed" : "") + (profiling ? " profiling" : "");
  }
};

std::string ModuleText(const Build& b) {
  // "sycl-optlevel" by Level: -cl-opt-disable goes over 3.
  static const int optLevels[] = {3, 0, 1, 2, 3};
  return BackendTest::OneKernelModule(
      "x86_64-pc-linux-gnu", optLevels[static_cast<int>(b.level)],
      b.cl30 ? "!opencl.ocl.version = !{!0}\n!0 = !{i32 3, i32 0}\n"
             : "!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n",
      b.debug);
}

/// The kernel passes of a printed pipeline, in order.
std::vector<std::string> KernelPasses(const std::string& pipeline) {
  std::vector<std::string> names;
  std::string token;
  auto flush = [&] {
    if (token.find("sycl-kernel") != std::string::npos || token.rfind("spirv-", 0) == 0)
      names.push_back(token);
    token.clear();
  };
  for (char c : pipeline) {
    // Only "invalidate<...>" keeps its brackets: adaptors and managers are
    // split at theirs.
    if (c == ',' || c == '(' || c == ')' || (c == '<' && token != "invalidate") ||
        (c == '>' && token.rfind("invalidate<", 0) != 0)) {
      flush();
      continue;
    }
    token += c;
    if (c == '>' && token.rfind("invalidate<", 0) == 0)
      flush();
  }
  flush();
  return names;
}

/// The order the default pipeline gives the kernel passes of `b` when no
/// kernel is vectorised (OpenCL C, 64-bit Linux target).
std::vector<std::string> ExpectedRow(const Build& b) {
  const bool opt = b.Optimized();
  struct Entry {
    const char* name;
    bool present;
  } entries[] = {
      // Pipeline start.
      {"sycl-kernel-target-ext-type-lower", true},
      {"spirv-to-ocl20", true},
      {"sycl-kernel-spec-constant", true},
      {"sycl-kernel-equalizer", true},
      {"sycl-kernel-externalize-global-variables", true},
      {"sycl-kernel-coerce-types", true},
      {"sycl-kernel-set-prefer-vector-width", true},
      {"sycl-kernel-internalize-func", opt},
      {"sycl-kernel-linear-id-resolver", b.cl30},
      {"sycl-kernel-add-function-attrs", true},
      {"sycl-kernel-resolve-var-tid-call", true},
      {"sycl-kernel-sg-remap-wi-call", true},
      {"sycl-kernel-builtin-call-to-inst", true},
      // Optimizer early.
      {"invalidate<sycl-kernel-indirect-call-analysis>", true},
      {"sycl-kernel-detect-recursion", true},
      {"sycl-kernel-infer-argument-alias", opt},
      {"sycl-kernel-duplicate-called-kernels", true},
      {"sycl-kernel-analysis", true},
      {"sycl-kernel-wg-loop-bound", opt},
      {"sycl-kernel-deduce-max-dim", opt},
      {"sycl-kernel-inst-to-func-call", true},
      {"sycl-kernel-math-func-select", true},
      {"sycl-kernel-half-mad-promotion", opt},
      // Optimizer last.
      {"sycl-kernel-reqd-sub-group-size", true},
      {"sycl-kernel-set-vf", true},
      {"sycl-kernel-resolve-sub-group-wi-call", true},
      {"sycl-kernel-optimize-idiv-and-irem", opt},
      {"sycl-kernel-profiling-info", b.profiling},
      {"sycl-kernel-implicit-gid", true},
      {"sycl-kernel-wgloop-creator", true},
      {"invalidate<sycl-kernel-indirect-call-analysis>", true},
      {"sycl-kernel-indirect-call-lowering", true},
      // Barrier passes.
      {"sycl-kernel-replace-scalar-with-mask", opt},
      {"sycl-kernel-resolve-sub-group-wi-call", opt},
      {"sycl-kernel-group-builtin", true},
      {"sycl-kernel-barrier-in-function", true},
      {"sycl-kernel-remove-duplicated-barrier", opt},
      {"sycl-kernel-sg-emu-builtin", true},
      {"sycl-kernel-sg-emu-barrier-propagate", true},
      {"sycl-kernel-sg-emu-barrier-simplify", true},
      {"sycl-kernel-implicit-gid", true},
      {"sycl-kernel-sg-emu-value-widen", true},
      {"sycl-kernel-sg-emu-loop-construct", true},
      {"sycl-kernel-resolve-sub-group-wi-call", true},
      {"sycl-kernel-split-on-barrier", true},
      {"sycl-kernel-reduce-cross-barrier-values", opt},
      {"sycl-kernel-barrier", true},
      // After the barrier passes.
      {"sycl-kernel-builtin-licm", opt},
      {"sycl-kernel-loop-strided-code-motion", opt},
      {"sycl-kernel-relaxed-math", b.relaxed},
      {"sycl-kernel-add-tls-globals", b.debug},
      {"sycl-kernel-add-implicit-args", !b.debug},
      {"sycl-kernel-resolve-wi-call", true},
      {"sycl-kernel-local-buffers", true},
      {"sycl-kernel-private-to-heap", true},
      {"sycl-kernel-builtin-import", true},
      {"sycl-kernel-internalize-global-variables", opt},
      {"sycl-kernel-builtin-call-to-inst", true},
      {"sycl-kernel-prevent-div-crashes", true},
      {"sycl-kernel-patch-callback-args", b.cl30},
      {"sycl-kernel-prepare-args", true},
  };
  std::vector<std::string> row;
  for (const Entry& e : entries)
    if (e.present)
      row.push_back(e.name);
  return row;
}

std::string Describe(const Build& b, const zemyx::OptimizerConfig& config) {
  llvm::LLVMContext context;
  auto module = ParseIR(ModuleText(b), context);
  if (!module)
    return "";
  llvm::SmallVector<llvm::Module*, 2> builtins;
  OptimizerLTO optimizer(*module, builtins, config);
  return optimizer.describePipeline();
}

TEST(OptimizerLTO, KernelPassesRunInTheOrderOfEveryLevelAndOption) {
  const std::string kForcedOnly = "loop-vectorize<interleave-forced-only;vectorize-forced-only;>";
  for (Level level :
       {Level::DisabledOverO3, Level::OptLevel0, Level::O1, Level::O2, Level::O3})
    for (bool cl30 : {false, true})
      for (bool debug : {false, true})
        for (bool relaxed : {false, true})
          for (bool profiling : {false, true}) {
            const Build b{level, cl30, debug, relaxed, profiling};
            zemyx::OptimizerConfig config;
            config.m_TransposeSize = 1;
            config.m_DisableOpt = level == Level::DisabledOverO3;
            config.m_RelaxedMath = relaxed;
            config.m_Profiling = profiling;
            config.m_RTLoopUnrollFactor = 4;
            const std::string pipeline = Describe(b, config);
            ASSERT_FALSE(pipeline.empty()) << b.Name();
            EXPECT_EQ(KernelPasses(pipeline), ExpectedRow(b)) << b.Name() << "\n" << pipeline;
            EXPECT_EQ(pipeline.find("slp-vectorizer"), std::string::npos) << b.Name();
            EXPECT_EQ(pipeline.find("mergefunc"), std::string::npos) << b.Name();
            // LLVM's builder always adds the loop vectoriser; with the tuning
            // options off it only acts on loops whose metadata forces it.
            for (size_t at = pipeline.find("loop-vectorize"); at != std::string::npos;
                 at = pipeline.find("loop-vectorize", at + 1))
              EXPECT_EQ(pipeline.compare(at, kForcedOnly.size(), kForcedOnly), 0)
                  << b.Name() << ": " << pipeline.substr(at, 80);
          }
}

// -cl-denorms-are-zero adds the fma fix-up as the last kernel pass, after
// the inliners have brought in every built-in's fma; without it the
// pipeline has no fix-up, and with it nothing else changes.
TEST(OptimizerLTO, DenormalsZeroAddsOnlyTheFmaFixupAfterEveryKernelPass) {
  const std::string fixup = "function(sycl-kernel-flushed-fma-fixup)";
  for (Level level : {Level::DisabledOverO3, Level::OptLevel0, Level::O2, Level::O3})
    for (bool cl30 : {false, true}) {
      const Build b{level, cl30, false, false, false};
      zemyx::OptimizerConfig config;
      config.m_DisableOpt = level == Level::DisabledOverO3;
      const std::string plain = Describe(b, config);
      config.m_DenormalsZero = true;
      std::string flushed = Describe(b, config);
      ASSERT_FALSE(plain.empty()) << b.Name();
      EXPECT_EQ(plain.find("flushed-fma-fixup"), std::string::npos) << b.Name();
      const size_t at = flushed.find(fixup);
      ASSERT_NE(at, std::string::npos) << b.Name() << "\n" << flushed;
      const std::vector<std::string> kernelPasses = KernelPasses(flushed);
      EXPECT_EQ(kernelPasses.back(), "sycl-kernel-flushed-fma-fixup") << b.Name();
      EXPECT_GT(at, flushed.rfind("sycl-kernel-prepare-args")) << b.Name() << "\n" << flushed.substr(at);
      size_t from = at, length = fixup.size();
      if (flushed[at + length] == ',')
        ++length;
      else if (at > 0 && flushed[at - 1] == ',')
        --from, ++length;
      flushed.erase(from, length);
      EXPECT_EQ(flushed, plain) << b.Name();
    }
}

// Streaming stores marked for a build that streams always take the
// buffering's road right after they are marked, when the loop optimiser's
// options are on at speed 2 or more.
TEST(OptimizerLTO, MarkedStreamingStoresTakeTheBufferingRoadWithTheLoopOptimiser) {
  llvm::cl::Option* loopOpt = llvm::cl::getRegisteredOptions().lookup("loopopt");
  ASSERT_NE(loopOpt, nullptr);
  struct Row {
    const char* loopopt;
    Level level;
    bool streaming;
    bool buffered;
  } rows[] = {{"0", Level::O3, true, false}, {"2", Level::O3, true, true},
              {"2", Level::O1, true, false}, {"2", Level::O3, false, false}};
  for (const Row& row : rows) {
    ASSERT_FALSE(loopOpt->addOccurrence(0, "loopopt", row.loopopt));
    zemyx::OptimizerConfig config;
    config.m_StreamingAlways = row.streaming;
    const std::string pipeline = Describe(Build{row.level, true, false, false, false}, config);
    const size_t marked = pipeline.find("sycl-kernel-add-nt-attr");
    EXPECT_EQ(marked != std::string::npos, row.streaming) << row.loopopt;
    const size_t buffered =
        marked == std::string::npos ? marked : pipeline.find("unaligned-nontemporal", marked);
    EXPECT_EQ(buffered != std::string::npos, row.buffered) << row.loopopt << "\n" << pipeline;
    if (row.buffered) {
      const std::string together = "sycl-kernel-add-nt-attr,unaligned-nontemporal";
      EXPECT_EQ(pipeline.compare(marked, together.size(), together), 0)
          << pipeline.substr(marked, 60);
    }
  }
  ASSERT_FALSE(loopOpt->addOccurrence(0, "loopopt", "0"));
}

/// `row` with the vector road's kernel passes: the sin/cos folding in the
/// early function group, the vectorisation preparation after the math
/// function selection (and after the half mad promotion when optimising),
/// and the vector road's end instead of the scalar road's vectorisation
/// factor.
std::vector<std::string> VectorRoadRow(std::vector<std::string> row, bool eliminatesKernels,
                                       bool profiling) {
  auto at = [&row](const char* name) {
    return std::find(row.begin(), row.end(), name);
  };
  row.insert(at("sycl-kernel-detect-recursion") + 1, "sycl-kernel-sin-cos-fold");
  std::vector<std::string> preparation = {
      "sycl-kernel-reqd-sub-group-size", "sycl-kernel-set-vf",
      "sycl-kernel-vector-variant-lowering", "sycl-kernel-create-simd-variant-propagation",
      "sycl-kernel-sg-size-collector", "sycl-kernel-sg-size-collector-indirect",
      "sycl-kernel-vec-dim-analysis", "sycl-kernel-vec-clone",
      "sycl-kernel-vector-variant-fillin", "sycl-kernel-update-call-attrs"};
  if (profiling)
    preparation.insert(preparation.begin(), "sycl-kernel-profiling-info");
  auto preparationAt = at("sycl-kernel-math-func-select") + 1;
  if (preparationAt != row.end() && *preparationAt == "sycl-kernel-half-mad-promotion")
    ++preparationAt;
  row.insert(preparationAt, preparation.begin(), preparation.end());
  auto scalarEnd = std::find(at("sycl-kernel-update-call-attrs"), row.end(),
                             std::string("sycl-kernel-reqd-sub-group-size"));
  scalarEnd = row.erase(scalarEnd, scalarEnd + 2);
  std::vector<std::string> end = {"sycl-kernel-postvec", "sycl-kernel-convert-vplan-mask",
                                  "invalidate<sycl-kernel-indirect-call-analysis>"};
  if (eliminatesKernels)
    end.insert(end.begin() + 1, "sycl-kernel-vec-kernel-elim");
  row.insert(scalarEnd, end.begin(), end.end());
  return row;
}

// Mode 1 is the scalar road; every other mode clones the kernels into their
// vector forms and ends the vector road, and only the automatic mode (-1)
// lets the cost model drop one of the two forms.
TEST(OptimizerLTO, EveryVectoriserModeButOneTakesTheVectorRoad) {
  for (bool profiling : {false, true}) {
    const Build b{Level::O2, true, false, false, profiling};
    for (int mode : {-1, 0, 1, 4, 8, 16, 32, 64}) {
      zemyx::OptimizerConfig config;
      config.m_TransposeSize = mode;
      config.m_RTLoopUnrollFactor = 4;
      config.m_Profiling = profiling;
      const std::string pipeline = Describe(b, config);
      const std::vector<std::string> expected =
          mode == 1 ? ExpectedRow(b) : VectorRoadRow(ExpectedRow(b), mode == -1, profiling);
      EXPECT_EQ(KernelPasses(pipeline), expected) << "mode " << mode << "\n" << pipeline;
    }
  }
  // The cost model switched off keeps both forms.
  llvm::cl::Option* noCostModel =
      llvm::cl::getRegisteredOptions().lookup("disable-ocl-vplan-cost-model");
  ASSERT_NE(noCostModel, nullptr);
  ASSERT_FALSE(noCostModel->addOccurrence(0, "disable-ocl-vplan-cost-model", "true"));
  const Build b{Level::O2, true, false, false, false};
  zemyx::OptimizerConfig config;
  const std::string pipeline = Describe(b, config);
  ASSERT_FALSE(noCostModel->addOccurrence(0, "disable-ocl-vplan-cost-model", "false"));
  EXPECT_EQ(KernelPasses(pipeline), VectorRoadRow(ExpectedRow(b), false, false)) << pipeline;
}

// At O0 the vector road is taken only when O0 vectorisation is asked for.
TEST(OptimizerLTO, OptimisationLevelZeroStaysScalarWithoutItsVectorisationOption) {
  const Build b{Level::OptLevel0, true, false, false, false};
  zemyx::OptimizerConfig config;
  const std::string pipeline = Describe(b, config);
  EXPECT_EQ(KernelPasses(pipeline), ExpectedRow(b)) << pipeline;
}

TEST(OptimizerLTO, EachRunHasItsOwnVectoriserSettings) {
  const Build b{Level::O2, true, false, false, false};
  llvm::LLVMContext context;
  auto module = ParseIR(ModuleText(b), context);
  ASSERT_TRUE(module);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  OptimizerLTO optimizer(*module, builtins, config);
  optimizer.describePipeline();
  const VectorizerSettings& settings = optimizer.getVectorizerSettings();
  EXPECT_FALSE(settings.RunForSycl);
  EXPECT_FALSE(settings.RunForO0);
  ASSERT_TRUE(settings.VecErrorHandler);
  llvm::Function* k = module->getFunction("k");
  settings.VecErrorHandler(*k, 0);
  EXPECT_EQ(k->getFnAttribute("vector-variant-failure").getValueAsString(), "Bailout");
  settings.VecErrorHandler(*k, 3);
  EXPECT_EQ(k->getFnAttribute("vector-variant-failure").getValueAsString(), "Fatal");
}

/// The instructions of every function `module` defines, by name, without
/// value names or metadata attachments: the open road's passes before the
/// clones (the math-library replacement among them) rename values.
std::map<std::string, std::string> Bodies(llvm::Module& module) {
  static const std::regex attachment(", ![A-Za-z_.]+ ![0-9]+");
  std::map<std::string, std::string> bodies;
  for (llvm::Function& function : module) {
    if (function.isDeclaration())
      continue;
    for (llvm::BasicBlock& block : function) {
      block.setName("");
      for (llvm::Instruction& instruction : block)
        instruction.setName("");
    }
    llvm::ModuleSlotTracker slots(&module);
    slots.incorporateFunction(function);
    std::string& text = bodies[function.getName().str()];
    for (const llvm::BasicBlock& block : function)
      for (const llvm::Instruction& instruction : block) {
        std::string line;
        llvm::raw_string_ostream stream(line);
        instruction.print(stream, slots);
        text += std::regex_replace(line, attachment, "") + "\n";
      }
  }
  return bodies;
}

/// Corpus kernel `index` through the default pipeline, the vector road open
/// (automatic mode) or closed (mode 1), with `registry`.
std::unique_ptr<llvm::Module> CorpusBuild(size_t index, bool vectorRoad,
                                          const llvm::PipelinePassRegistry& registry,
                                          std::string& log) {
  BenchSupport::PipelineCorpusModules& corpus = BenchSupport::PipelineCorpusModules::get();
  std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*corpus.modules[index]);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_TargetMachine = corpus.machine.get();
  config.m_PassRegistry = &registry;
  config.m_TransposeSize = vectorRoad ? -1 : 1;
  llvm::raw_string_ostream stream(log);
  OptimizerLTO optimizer(*copy, builtins, config);
  optimizer.Optimize(stream);
  EXPECT_FALSE(optimizer.hasFatalError()) << log;
  return copy;
}

// In the vectoriser's place its stand-in vectorises nothing and gives every
// lane loop up through the build's error hook, as the vectoriser gives up a
// loop it cannot take: each clone is dropped, and every kernel of the
// corpus's four families (barriers, math, integer, branches) builds on the
// open road to the code of the closed road. Left in place, a lane loop
// would be kept as the vector kernel, and one holding barriers would run its
// lanes one after another across them.
TEST(OptimizerLTO, TheVectoriserStandInGivesEveryCloneUp) {
  BackendTest::StartBackend();
  BenchSupport::PipelineCorpusModules& corpus = BenchSupport::PipelineCorpusModules::get();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  const llvm::PipelinePassRegistry standIn =
      llvm::PipelinePassRegistry::withStandInsFor({"vplan-vec"});
  for (size_t index = 0; index < 4; ++index) {
    SCOPED_TRACE("kernel " + std::to_string(index));
    std::string openLog, closedLog;
    const std::unique_ptr<llvm::Module> open = CorpusBuild(index, true, standIn, openLog);
    const std::unique_ptr<llvm::Module> closed =
        CorpusBuild(index, false, llvm::PipelinePassRegistry::getDefault(), closedLog);
    const std::map<std::string, std::string> openBodies = Bodies(*open);
    ASSERT_EQ(openBodies.size(), 1u);
    EXPECT_EQ(openBodies, Bodies(*closed));
    EXPECT_EQ(openLog, closedLog);
  }
}

struct CountingHandler : llvm::DiagnosticHandler {
  int* seen;
  explicit CountingHandler(int* counter) : seen(counter) {}
  bool handleDiagnostics(const llvm::DiagnosticInfo&) override {
    ++*seen;
    return true;
  }
};

// Two kernels that each use a construct the compiler refuses, and recursion
// over several functions: one "error: " line per refused kernel, one for the
// recursion naming each function, a failed build; the context's own handler
// is back afterwards.
TEST(OptimizerLTO, ErrorsReachTheLogAndFailTheBuildAndTheHandlerIsRestored) {
  llvm::LLVMContext context;
  int outside = 0;
  context.setDiagnosticHandler(std::make_unique<CountingHandler>(&outside));
  auto module = ParseIR(R"(
target triple = "x86_64-pc-linux-gnu"
declare spir_func i32 @_Z21work_group_reduce_addi(i32)
define spir_kernel void @a(ptr addrspace(1) %p) {
  %v = call spir_func i32 @_Z21work_group_reduce_addi(i32 1)
  store i32 %v, ptr addrspace(1) %p
  ret void
}
define spir_kernel void @b(ptr addrspace(1) %p) {
  %v = call spir_func i32 @_Z21work_group_reduce_addi(i32 2)
  store i32 %v, ptr addrspace(1) %p
  ret void
}
define spir_func void @ping(i32 %n) {
  call spir_func void @pong(i32 %n)
  ret void
}
define spir_func void @pong(i32 %n) {
  call spir_func void @ping(i32 %n)
  ret void
}
define spir_kernel void @c(i32 %n) {
  call spir_func void @ping(i32 %n)
  ret void
}
)",
                        context);
  ASSERT_TRUE(module);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_DisableOpt = true;
  std::string log;
  {
    llvm::raw_string_ostream stream(log);
    OptimizerLTO optimizer(*module, builtins, config);
    optimizer.Optimize(stream);
    EXPECT_TRUE(optimizer.hasFatalError());
  }
  std::vector<std::string> errors;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("error: ", 0) == 0)
      errors.push_back(line);
  EXPECT_NE(log.find("error: Function \"a\": work-group built-in \"_Z21work_group_reduce_addiPi\" "
                     "has no implementation in the built-in library\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("error: Function \"b\": work-group built-in \"_Z21work_group_reduce_addiPi\" "
                     "has no implementation in the built-in library\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Unsupported recursive call in function:"), std::string::npos) << log;
  EXPECT_NE(log.find("\n  ping"), std::string::npos) << log;
  EXPECT_NE(log.find("\n  pong"), std::string::npos) << log;
  EXPECT_EQ(errors.size(), 3u) << log;

  context.diagnose(llvm::DiagnosticInfoInlineAsm(0, "after the build", llvm::DS_Warning));
  EXPECT_EQ(outside, 1);
}

} // namespace
