#include "BackendTestSupport.h"

#include "CPUDetect.h"
#include "DTransPaddedMalloc.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/BuiltinTier.h"
#include "compiler/CPUCompiler.h"
#include "compiler/CompilerBuildOptions.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/OptimizerOCL.h"
#include "compiler/ProgramBuildResult.h"
#include "exceptions/Exceptions.h"
#include "jit/ObjectCodeCache.h"
#include "kernel/Kernel.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Target/TargetMachine.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::BuildAndJit;
using BackendTest::ParseIR;
using BackendTest::TestCompilerConfig;

namespace {

TEST(CompilerBuildOptions, AFlagIsSetOnlyByItsExactToken) {
  struct Case {
    const char* options;
    bool debug, profiling, disableOpt, relaxed, denormsZero, coverage;
  } cases[] = {
      {nullptr, false, false, false, false, false, false},
      {"", false, false, false, false, false, false},
      {"-cl-opt-disable  -g", true, false, true, false, false, false},
      {"-g1 -G -cl-opt-disable=1", false, false, false, false, false, false},
      {"-profiling -cl-fast-relaxed-math -cl-denorms-are-zero -coverage", false, true, false, true,
       true, true},
  };
  for (const Case& c : cases) {
    CompilerBuildOptions options(c.options);
    const char* what = c.options ? c.options : "(null)";
    EXPECT_EQ(options.GetDebugInfoFlag(), c.debug) << what;
    EXPECT_EQ(options.GetProfilingFlag(), c.profiling) << what;
    EXPECT_EQ(options.GetDisableOpt(), c.disableOpt) << what;
    EXPECT_EQ(options.GetRelaxedMath(), c.relaxed) << what;
    EXPECT_EQ(options.GetDenormalsZero(), c.denormsZero) << what;
    EXPECT_EQ(options.GetCoverage(), c.coverage) << what;
  }
}

class CompilerTest : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }
};

TEST_F(CompilerTest, EachThreadHasItsContextAndAResetKeepsTheOldOneValid) {
  TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  llvm::LLVMContext* mine = compiler.getLLVMContext();
  EXPECT_EQ(compiler.getLLVMContext(), mine);
  llvm::LLVMContext* other = nullptr;
  std::thread([&] { other = compiler.getLLVMContext(); }).join();
  EXPECT_NE(other, mine);

  auto module = ParseIR("define i32 @f() { ret i32 7 }", *mine);
  llvm::LLVMContext* fresh = compiler.resetLLVMContextForCurrentThread();
  EXPECT_NE(fresh, mine);
  EXPECT_EQ(compiler.getLLVMContext(), fresh);
  // The retired context still holds a usable module.
  EXPECT_EQ(&module->getContext(), mine);
  EXPECT_TRUE(module->getFunction("f") != nullptr);
  module.reset();
}

TEST_F(CompilerTest, AutoKeepsTheHostsTierAndOnlySwitchesMissingFeaturesOff) {
  Zemyx::OpenCL::Utils::CPUDetect* cpu = Zemyx::OpenCL::Utils::CPUDetect::GetInstance();
  const Zemyx::OpenCL::Utils::ECPU tier = cpu->GetCPU();
  TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  EXPECT_EQ(cpu->GetCPU(), tier);
  for (const std::string& feature : compiler.GetTargetFeatures()) {
    ASSERT_EQ(feature[0], '-') << feature;
    EXPECT_FALSE(cpu->GetHostCPUFeatures().lookup(feature.substr(1))) << feature;
  }
}

TEST_F(CompilerTest, BitcodeTripleAndParseFailuresAreCompilerExceptions) {
  TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  const std::string bitcode =
      BackendTest::BitcodeOf("target triple = \"spir64-unknown-unknown\"\n"
                             "define void @k() { ret void }");
  EXPECT_EQ(compiler.GetBitcodeTargetTriple(bitcode.data(), bitcode.size()),
            "spir64-unknown-unknown");

  struct Bad {
    const void* data;
    size_t size;
  } bad[] = {{nullptr, 0}, {"", 0}, {"not bitcode", 11}};
  for (const Bad& b : bad) {
    try {
      compiler.GetBitcodeTargetTriple(b.data, b.size);
      ADD_FAILURE() << "no exception for " << b.size << " bytes";
    } catch (const Exceptions::CompilerException& e) {
      EXPECT_STREQ(e.what(), "CompilerException Failed to get target triple from bitcode!");
      EXPECT_EQ(e.GetErrorCode(), CL_DEV_INVALID_BINARY);
    }
  }

  auto garbage = llvm::MemoryBuffer::getMemBuffer("BC not really", "", false);
  try {
    compiler.ParseModuleIR(garbage.get());
    ADD_FAILURE() << "garbage parsed";
  } catch (const Exceptions::CompilerException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("CompilerException Failed to parse IR: ", 0), 0u)
        << e.what();
    EXPECT_EQ(e.GetErrorCode(), CL_DEV_INVALID_BINARY);
  }
}

// Only the compiler's own padded allocations may mark a module as padded;
// a module from outside loses the mark, and with it every padding its own
// annotations claim.
TEST_F(CompilerTest, IncomingModulesLoseThePaddedAllocationMark) {
  TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  const std::string bitcode = BackendTest::BitcodeOf(
      "target triple = \"spir64-unknown-unknown\"\n"
      "@s = private constant [16 x i8] c\"padded 64 bytes\\00\"\n"
      "declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)\n"
      "define ptr @k(ptr %p) {\n"
      "  %a = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @s, ptr null, i32 0, ptr null)\n"
      "  ret ptr %a\n}\n"
      "!llvm.module.flags = !{!0, !1}\n"
      "!0 = !{i32 1, !\"zemyx.padded-malloc\", i32 1}\n"
      "!1 = !{i32 1, !\"wchar_size\", i32 4}\n");
  auto buffer = llvm::MemoryBuffer::getMemBuffer(bitcode, "", false);
  std::unique_ptr<llvm::Module> module = compiler.ParseModuleIR(buffer.get());
  ASSERT_TRUE(module);
  EXPECT_FALSE(llvm::hasPaddedMallocMark(*module));
  EXPECT_NE(module->getModuleFlag("wchar_size"), nullptr);
  llvm::Value* annotated = &*llvm::inst_begin(*module->getFunction("k"));
  EXPECT_EQ(llvm::getPaddingForValue(annotated), 0);
}

const char* const kSpirKernel = R"(
target triple = "spir64-unknown-unknown"
target datalayout = "e-i64:64-v16:16-v24:32-v32:32-v48:64-v96:128-v192:256-v256:256-v512:512-v1024:1024-n8:16:32:64-G1"
define spir_kernel void @k(ptr addrspace(1) %out) {
  store float 1.0, ptr addrspace(1) %out
  ret void
}
)";

TEST_F(CompilerTest, BuildRetargetsSpirModulesToThisMachine) {
  TestCompilerConfig config;
  CPUCompiler compiler(config);
  auto module = ParseIR(kSpirKernel, *compiler.getLLVMContext());
  ProgramBuildResult result;
  result.SetBuildResult(CL_DEV_ERROR_FAIL);
  std::unique_ptr<llvm::TargetMachine> machine;
  EXPECT_EQ(compiler.BuildProgram(module.get(), "", &result, machine, "hash"), module.get());
  EXPECT_EQ(module->getTargetTriple().str(), "x86_64-pc-linux");
  ASSERT_TRUE(machine);
  EXPECT_EQ(module->getDataLayout(), machine->createDataLayout());
  EXPECT_EQ(machine->getTargetCPU(), compiler.GetTargetCPUName());
  EXPECT_EQ(result.GetBuildResult(), CL_DEV_SUCCESS);
}

TEST_F(CompilerTest, AnInvalidVectorizerModeFailsBeforeTheModuleChanges) {
  TestCompilerConfig config;
  config.transposeSize = TRANSPOSE_SIZE_INVALID;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = ParseIR(kSpirKernel, *compiler.getLLVMContext());
  std::unique_ptr<llvm::TargetMachine> machine;
  const BackendTest::BuildFailure failure =
      BackendTest::BuildExpectingFailure(compiler, *module, &machine);
  ASSERT_TRUE(failure.failed);
  EXPECT_EQ(failure.what, "CompilerException Failed to apply the vectorizer mode.");
  EXPECT_EQ(failure.code, CL_DEV_UNSUPPORTED_VECTORIZER_MODE);
  EXPECT_EQ(failure.log, "The specified vectorizer mode is invalid.\n");
  EXPECT_EQ(module->getTargetTriple().str(), "spir64-unknown-unknown");
  EXPECT_FALSE(machine);
}

TEST_F(CompilerTest, PassManagerTypeOneChoosesTheOpenCLOptimizer) {
  llvm::LLVMContext context;
  auto module = ParseIR(kSpirKernel, context);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  for (int type : {1, 0, 2, -1}) {
    std::unique_ptr<Optimizer> optimizer =
        Compiler::CreateOptimizer(type, *module, builtins, config);
    EXPECT_EQ(dynamic_cast<OptimizerOCL*>(optimizer.get()) != nullptr, type == 1)
        << "type " << type;
    EXPECT_EQ(dynamic_cast<OptimizerLTO*>(optimizer.get()) != nullptr, type != 1)
        << "type " << type;
  }
}

TEST_F(CompilerTest, AnErrorDiagnosticFailsTheBuildAsAnOptimizationError) {
  // Both kernel pipelines refuse recursion with an error diagnostic.
  for (int passManagerType : {0, 1}) {
    SCOPED_TRACE("pass-manager type " + std::to_string(passManagerType));
    TestCompilerConfig config;
    config.passManagerType = passManagerType;
    CPUCompiler compiler(config);
    auto module = ParseIR(R"(
target triple = "spir64-unknown-unknown"
define spir_func void @countdown(ptr addrspace(1) %p, i32 %n) {
  %done = icmp eq i32 %n, 0
  br i1 %done, label %exit, label %again
again:
  %m = sub i32 %n, 1
  call spir_func void @countdown(ptr addrspace(1) %p, i32 %m)
  %slot = getelementptr i32, ptr addrspace(1) %p, i32 %n
  store i32 %n, ptr addrspace(1) %slot
  ret void
exit:
  ret void
}
define spir_kernel void @k(ptr addrspace(1) %p) {
  %v = load i32, ptr addrspace(1) %p
  call spir_func void @countdown(ptr addrspace(1) %p, i32 %v)
  ret void
}
)",
                          *compiler.getLLVMContext());
    const BackendTest::BuildFailure failure = BackendTest::BuildExpectingFailure(compiler, *module);
    ASSERT_TRUE(failure.failed);
    EXPECT_EQ(failure.what, "CompilerException Optimization error");
    EXPECT_EQ(failure.code, CL_DEV_INVALID_BINARY);
    EXPECT_NE(failure.log.find("error: Unsupported recursive call in function:"), std::string::npos)
        << failure.log;
    EXPECT_NE(failure.log.find("\n  countdown"), std::string::npos) << failure.log;
  }
}

template <class Function> Function* lookup(llvm::orc::LLJIT& jit, const char* name) {
  auto address = jit.lookup(name);
  if (!address) {
    ADD_FAILURE() << llvm::toString(address.takeError());
    return nullptr;
  }
  return address->toPtr<Function*>();
}

const char* const kBuiltinCalls = R"(
target triple = "spir64-unknown-unknown"
declare spir_func <8 x float> @_Z3sinDv8_f(<8 x float>)
declare i64 @__get_time_counter()
define spir_kernel void @k(ptr addrspace(1) %in, ptr addrspace(1) %out, ptr addrspace(1) %time) {
  %x = load <8 x float>, ptr addrspace(1) %in, align 4
  %y = call spir_func <8 x float> @_Z3sinDv8_f(<8 x float> %x)
  store <8 x float> %y, ptr addrspace(1) %out, align 4
  %t = call i64 @__get_time_counter()
  store i64 %t, ptr addrspace(1) %time
  ret void
}
)";

TEST_F(CompilerTest, AJitCompiledKernelReachesTheBuiltinsTheVectorMathLibraryAndTheRuntime) {
  TestCompilerConfig config;
  CPUCompiler compiler(config);
  std::vector<std::string> calls;
  auto jit = BuildAndJit(compiler, kBuiltinCalls, &calls);
  ASSERT_TRUE(jit);
  // The vector-math call goes to this tier's library.
  const std::string tierPrefix =
      std::string("__ocl_kvlm_") + GetBuiltinTierSuffix(*compiler.GetCPUDetect()) + "_sin";
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& name) {
    return name.rfind(tierPrefix, 0) == 0;
  })) << tierPrefix;
  auto* kernel = lookup<void>(*jit, "k");
  ASSERT_TRUE(kernel);
  const float in[8] = {0.0f, 0.5f, 1.0f, -1.0f, 2.0f, 3.0f, -3.5f, 100.0f};
  float out[8] = {};
  int64_t time = 0;
  ASSERT_TRUE(BackendTest::RunOneWorkItem(kernel, {in, out, &time}));
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(out[i], std::sin(in[i]), 1e-6f * std::max(1.0f, std::fabs(out[i]))) << i;
  EXPECT_GT(time, 0);
}

// Compilers of different services build at the same time: each thread
// builds with its own compiler, sharing the built-in libraries, the processor
// description and the command line.
TEST_F(CompilerTest, CompilersOnSeveralThreadsBuildAndRunAtOnce) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      TestCompilerConfig config;
      CPUCompiler compiler(config);
      for (int round = 0; round < 3; ++round) {
        auto jit = BuildAndJit(compiler, kBuiltinCalls);
        if (!jit)
          return;
        auto address = jit->lookup("k");
        if (!address) {
          llvm::consumeError(address.takeError());
          return;
        }
        const float in[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        float out[8] = {};
        int64_t time = 0;
        if (BackendTest::RunOneWorkItem(address->toPtr<void*>(), {in, out, &time}) &&
            std::fabs(out[7] - std::sin(0.5f)) < 1e-6f)
          good.fetch_add(1);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(good.load(), kThreads * 3);
}

TEST_F(CompilerTest, WideTiersPreferFullWidthVectors) {
  // The tier rewrite gives every function of a 512-bit tier
  // "prefer-vector-width"="512"; without it x86-64-v4 splits 512-bit vectors
  // into 256-bit halves.
  TestCompilerConfig config;
  CPUCompiler compiler(config);
  if (!PrefersWideVectors(GetBuiltinTierSuffix(*compiler.GetCPUDetect())))
    GTEST_SKIP() << "this host's tier keeps 256-bit vectors";
  auto module = ParseIR(BackendTest::kWideVectorKernel, *compiler.getLLVMContext());
  ProgramBuildResult result;
  std::unique_ptr<llvm::TargetMachine> machine;
  compiler.BuildProgram(module.get(), "", &result, machine, "");
  ASSERT_EQ(result.GetBuildResult(), CL_DEV_SUCCESS);
  unsigned defined = 0;
  for (llvm::Function& function : *module) {
    if (function.isDeclaration())
      continue;
    ++defined;
    EXPECT_EQ(function.getFnAttribute("prefer-vector-width").getValueAsString(), "512")
        << function.getName().str();
  }
  EXPECT_GT(defined, 0u);
}

} // namespace
