//===- MemoizeJitTest.cpp - Memoised recursions compute the same ----------===//
//
// Fibonacci and tribonacci written as plain tree recursions, JIT-compiled
// with and without the memoisation pass: equal values for every argument
// both can compute, and the memoised ones equal an iterative reference up
// to 40, where keys share cache slots and are recomputed.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "RecursionIR.h"

#include "IPORegistry.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <string>

using namespace llvm;

namespace {

/// Both recursions in one module.
std::string recursionModule() {
  std::string Text = recursion_ir::Fib;
  Text += recursion_ir::Trib;
  return Text;
}

struct Functions {
  int32_t (*Fib)(int32_t) = nullptr;
  int64_t (*Trib)(int64_t) = nullptr;
};

/// The module, memoised when `Memoize` is set, then optimised at O2.
std::unique_ptr<harness::KernelJit> build(bool Memoize, Functions &Out, bool &Memoized) {
  auto Context = std::make_unique<LLVMContext>();
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(recursionModule(), Diagnostic, *Context);
  if (!M) {
    ADD_FAILURE() << Diagnostic.getMessage().str();
    return nullptr;
  }
  harness::setHostTarget(*M);
  {
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    PassBuilder PB;
    registerIPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    ModulePassManager Memoization, Optimization;
    if (Error E = PB.parsePassPipeline(Memoization, Memoize ? "recursive-function-memoize"
                                                            : "verify")) {
      ADD_FAILURE() << toString(std::move(E));
      return nullptr;
    }
    if (Error E = PB.parsePassPipeline(Optimization, "default<O2>")) {
      ADD_FAILURE() << toString(std::move(E));
      return nullptr;
    }
    Memoization.run(*M, MAM);
    Memoized = false;
    for (const Function &F : *M)
      Memoized |= F.getName().ends_with(".cache_init");
    Optimization.run(*M, MAM);
  }
  auto Jit = std::make_unique<harness::KernelJit>();
  EXPECT_EQ(Jit->error(), "");
  EXPECT_EQ(Jit->addModule(std::move(M), std::move(Context)), "");
  Out.Fib = Jit->lookupFunction<int32_t(int32_t)>("fib");
  Out.Trib = Jit->lookupFunction<int64_t(int64_t)>("trib");
  if (!Out.Fib || !Out.Trib)
    ADD_FAILURE() << "missing functions";
  return Jit;
}

} // namespace

TEST(MemoizeJit, MemoisedRecursionsComputeThePlainValues) {
  Functions Plain, Cached;
  bool PlainMemoized = true, CachedMemoized = false;
  auto PlainJit = build(/*Memoize=*/false, Plain, PlainMemoized);
  auto CachedJit = build(/*Memoize=*/true, Cached, CachedMemoized);
  ASSERT_TRUE(PlainJit && CachedJit && Plain.Fib && Cached.Fib && Plain.Trib && Cached.Trib);
  EXPECT_FALSE(PlainMemoized);
  ASSERT_TRUE(CachedMemoized);

  // The plain recursions take exponential time: compared as far as they
  // finish in milliseconds.
  for (int32_t N = 0; N <= 25; ++N)
    EXPECT_EQ(Cached.Fib(N), Plain.Fib(N)) << N;
  for (int64_t N = 0; N <= 18; ++N)
    EXPECT_EQ(Cached.Trib(N), Plain.Trib(N)) << N;

  int64_t F0 = 0, F1 = 1;
  int64_t T0 = 0, T1 = 0, T2 = 1;
  for (int N = 0; N <= 40; ++N) {
    EXPECT_EQ(Cached.Fib(N), F0) << N;
    EXPECT_EQ(Cached.Trib(N), T0) << N;
    const int64_t F2 = F0 + F1;
    F0 = F1;
    F1 = F2;
    const int64_t T3 = T0 + T1 + T2;
    T0 = T1;
    T1 = T2;
    T2 = T3;
  }
  // Below the base case the plain and the memoised functions agree too.
  EXPECT_EQ(Cached.Fib(-5), -5);
}
