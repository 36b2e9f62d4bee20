// Processor dispatch through the back end's compiler and JIT: a helper that
// requests two tiers is cloned under "enable-ax", its dispatch pointer is
// filled by the program's constructors, and the kernel runs the best clone
// the tier the device targets allows. The helper's multiply-add shows which
// clone ran: clones for tiers with FMA fuse it, the others do not; the
// generic clone is compiled for the device's tier.

#include "AnalysisManagers.h"
#include "BackendTestSupport.h"
#include "PipelineCorpusModules.h"

#include "CPUDetect.h"
#include "DTransForceInlineOP.h"
#include "compiler/CPUCompiler.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/PipelinePassRegistry.h"
#include "compiler/ProgramBuildResult.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

const char* const kDispatchedHelper = R"(
target triple = "spir64-unknown-unknown"

define internal spir_func float @helper(ptr addrspace(1) %in, ptr addrspace(1) %sum, i32 %n) #0 !llvm.auto.cpu.dispatch !0 {
entry:
  %a = load float, ptr addrspace(1) %in, align 4
  %b.at = getelementptr float, ptr addrspace(1) %in, i64 1
  %b = load float, ptr addrspace(1) %b.at, align 4
  %c.at = getelementptr float, ptr addrspace(1) %in, i64 2
  %c = load float, ptr addrspace(1) %c.at, align 4
  %m = fmul contract float %a, %b
  %r = fadd contract float %m, %c
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %s = phi i32 [ 7, %entry ], [ %t, %loop ]
  %sq = mul i32 %i, %i
  %x = xor i32 %s, %sq
  %t = add i32 %x, %i
  %next = add i32 %i, 1
  %done = icmp sge i32 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  store i32 %t, ptr addrspace(1) %sum, align 4
  ret float %r
}

define spir_kernel void @k(ptr addrspace(1) %in, ptr addrspace(1) %out, ptr addrspace(1) %sum) {
  %r = call spir_func float @helper(ptr addrspace(1) %in, ptr addrspace(1) %sum, i32 1000)
  store float %r, ptr addrspace(1) %out, align 4
  ret void
}

attributes #0 = { noinline "target-cpu"="x86-64" }

!0 = !{REQUEST}
)";

/// Sets a boolean option of the library for the scope.
class ScopedFlag {
public:
  ScopedFlag(const char* name, bool value)
      : option(static_cast<llvm::cl::opt<bool>*>(llvm::cl::getRegisteredOptions().lookup(name))) {
    if (option) {
      old = option->getValue();
      option->setValue(value);
    }
  }
  ~ScopedFlag() {
    if (option)
      option->setValue(old);
  }
  bool found() const { return option != nullptr; }

private:
  llvm::cl::opt<bool>* option;
  bool old = false;
};

struct Outcome {
  float fused = -1.0f;
  int32_t sum = 0;
  bool ran = false;
};

/// Builds the helper's program with "enable-ax" as given, runs the program's
/// constructors and the kernel once.
Outcome BuildAndRun(BackendTest::TestCompilerConfig config, bool dispatch,
                    const std::string& request) {
  Outcome outcome;
  ScopedFlag ax("enable-ax", dispatch);
  EXPECT_TRUE(ax.found());
  CPUCompiler compiler(config);
  std::vector<std::string> calls;
  std::string ir = kDispatchedHelper;
  ir.replace(ir.find("REQUEST"), 7, request);
  auto jit = BackendTest::BuildAndJit(compiler, ir, &calls);
  if (!jit)
    return outcome;
  if (llvm::Error error = jit->initialize(jit->getMainJITDylib())) {
    ADD_FAILURE() << llvm::toString(std::move(error));
    return outcome;
  }
  auto kernel = jit->lookup("k");
  if (!kernel) {
    ADD_FAILURE() << llvm::toString(kernel.takeError());
    return outcome;
  }
  // a * b rounds 1 + 2^-11 + 2^-24 to 1 + 2^-11: only a fused multiply-add
  // leaves 2^-24.
  const float a = 1.0f + std::ldexp(1.0f, -12);
  const float in[3] = {a, a, -(1.0f + std::ldexp(1.0f, -11))};
  outcome.ran = BackendTest::RunOneWorkItem(kernel->toPtr<void*>(), {in, &outcome.fused,
                                                                     &outcome.sum});
  return outcome;
}

int32_t ExpectedSum() {
  uint32_t s = 7;
  for (uint32_t i = 0; i < 1000; ++i)
    s = (s ^ (i * i)) + i;
  return static_cast<int32_t>(s);
}

} // namespace

class AutoCPUDispatch : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }
};

const float kFused = std::ldexp(1.0f, -24);

// The device targets this host's tier: of tarvo3 and a 512-bit tier the
// tarvo3 clone runs (it fuses, as the build without dispatch does); of
// tarvo2 and the 512-bit tier the tarvo2 clone runs, which has no FMA.
TEST_F(AutoCPUDispatch, TheKernelRunsTheBestCloneTheHostAllows) {
  Zemyx::OpenCL::Utils::HostCPUInfoSource host;
  const auto tier = Zemyx::OpenCL::Utils::CPUDetect(host).GetCPU();
  if (tier < Zemyx::OpenCL::Utils::CPU_TARVO3 || tier >= Zemyx::OpenCL::Utils::CPU_TARVO4)
    GTEST_SKIP() << "needs a host of tier 3 exactly";
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  const Outcome plain = BuildAndRun(config, /*dispatch=*/false, R"(!"tarvo3", !"tarvo4")");
  const Outcome host3 = BuildAndRun(config, /*dispatch=*/true, R"(!"tarvo3", !"tarvo4")");
  const Outcome host2 = BuildAndRun(config, /*dispatch=*/true, R"(!"tarvo4", !"tarvo2")");
  ASSERT_TRUE(plain.ran && host3.ran && host2.ran);
  EXPECT_EQ(plain.sum, ExpectedSum());
  EXPECT_EQ(host3.sum, plain.sum);
  EXPECT_EQ(host2.sum, plain.sum);
  EXPECT_EQ(plain.fused, kFused);
  EXPECT_EQ(host3.fused, kFused);
  EXPECT_EQ(host2.fused, 0.0f);
}

class ForcedTierDispatch : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }
};

// A device forced to the lowest tier dispatches as that tier: no requested
// tier's test holds, the generic clone runs and equals the build without
// dispatch.
TEST_F(ForcedTierDispatch, ALowerTargetedTierRunsTheFallback) {
  BackendTest::TestCompilerConfig config;
  config.cpuArch = "tarvo1";
  config.loadBuiltins = false;
  const Outcome plain = BuildAndRun(config, /*dispatch=*/false, R"(!"tarvo3", !"tarvo4")");
  const Outcome dispatched = BuildAndRun(config, /*dispatch=*/true, R"(!"tarvo3", !"tarvo4")");
  ASSERT_TRUE(plain.ran && dispatched.ran);
  EXPECT_EQ(dispatched.sum, ExpectedSum());
  EXPECT_EQ(dispatched.sum, plain.sum);
  EXPECT_EQ(dispatched.fused, 0.0f);
  EXPECT_EQ(std::memcmp(&dispatched.fused, &plain.fused, sizeof(float)), 0);
}

namespace {

/// `original` optimised by the kernel pipeline with `registry`, as text.
std::string Optimised(const llvm::Module& original, const llvm::PipelinePassRegistry& registry,
                      llvm::TargetMachine* machine, std::string& log) {
  std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_TargetMachine = machine;
  config.m_PassRegistry = &registry;
  OptimizerLTO optimizer(*copy, builtins, config);
  llvm::raw_string_ostream logStream(log);
  optimizer.Optimize(logStream);
  EXPECT_FALSE(optimizer.hasFatalError()) << log;
  std::string text;
  llvm::raw_string_ostream stream(text);
  copy->print(stream, nullptr);
  return text;
}

} // namespace

// No corpus kernel requests dispatch, recurses or carries profile counts:
// with dispatch, memoisation and data reordering on, each kernel's IR is
// that of a build with them off, byte for byte (kernels build at O3).
TEST(DispatchPassesOnTheCorpus, KernelsBuildAsWithThePassesOff) {
  BackendTest::StartBackend();
  BenchSupport::PipelineCorpusModules& corpus = BenchSupport::PipelineCorpusModules::get();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  const llvm::StringRef names[] = {"auto-cpu-clone", "recursive-function-memoize"};
  const llvm::PipelinePassRegistry off = llvm::PipelinePassRegistry::withStandInsFor(names);
  for (size_t index = 0; index < corpus.modules.size(); ++index) {
    std::string onLog, offLog;
    std::string on;
    {
      ScopedFlag ax("enable-ax", true);
      ScopedFlag reordering("enable-local-data-reordering", true);
      ASSERT_TRUE(ax.found() && reordering.found());
      on = Optimised(*corpus.modules[index], llvm::PipelinePassRegistry::getDefault(),
                     corpus.machine.get(), onLog);
    }
    const std::string plain = Optimised(*corpus.modules[index], off, corpus.machine.get(), offLog);
    EXPECT_EQ(on, plain) << "kernel " << index;
    EXPECT_EQ(onLog, offLog) << "kernel " << index;
  }
}

// The data-layout hints on kernels: with "enable-npm-dtrans" on, each
// corpus kernel marked by "dtrans-force-inline-op" before the kernel
// pipeline builds to the IR, and the build log, of the same kernel
// unmarked. Kernels carry no type metadata; the pass must leave them be.
TEST(DataLayoutHintsOnTheCorpus, KernelsBuildAsWithoutTheHints) {
  BackendTest::StartBackend();
  BenchSupport::PipelineCorpusModules& corpus = BenchSupport::PipelineCorpusModules::get();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  ScopedFlag dtrans("enable-npm-dtrans", true);
  ASSERT_TRUE(dtrans.found());
  for (size_t index = 0; index < corpus.modules.size(); ++index) {
    std::unique_ptr<llvm::Module> hinted = llvm::CloneModule(*corpus.modules[index]);
    {
      llvm::PassBuilder builder;
      ZemyxTest::AnalysisManagers managers(builder);
      llvm::ModulePassManager MPM;
      MPM.addPass(llvm::dtransOP::DTransForceInlineOPPass());
      MPM.run(*hinted, managers.MAM);
    }
    std::string hintedLog, plainLog;
    const std::string withHints = Optimised(*hinted, llvm::PipelinePassRegistry::getDefault(),
                                            corpus.machine.get(), hintedLog);
    const std::string plain = Optimised(*corpus.modules[index],
                                        llvm::PipelinePassRegistry::getDefault(),
                                        corpus.machine.get(), plainLog);
    EXPECT_EQ(withHints, plain) << "kernel " << index;
    EXPECT_EQ(hintedLog, plainLog) << "kernel " << index;
  }
}
