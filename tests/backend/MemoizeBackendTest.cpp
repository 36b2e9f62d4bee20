// Memoisation runs at O3, the level of kernel builds, but does not make a
// recursion acceptable: the memoised copy still calls itself, and the build
// fails as it does without memoisation.

#include "BackendTestSupport.h"

#include "compiler/CPUCompiler.h"

#include <gtest/gtest.h>
#include <llvm/IR/Module.h>

using namespace Zemyx::OpenCL::DeviceBackend;

TEST(MemoizeBackend, AMemoisableRecursionStillFailsTheBuild) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR(R"(
target triple = "spir64-unknown-unknown"
define spir_func i32 @fib(i32 %n) {
entry:
  %c = icmp slt i32 %n, 2
  br i1 %c, label %base, label %rec
base:
  ret i32 %n
rec:
  %a = sub i32 %n, 1
  %fa = call spir_func i32 @fib(i32 %a)
  %b = sub i32 %n, 2
  %fb = call spir_func i32 @fib(i32 %b)
  %s = add i32 %fa, %fb
  ret i32 %s
}
define spir_kernel void @k(ptr addrspace(1) %p) {
  %v = load i32, ptr addrspace(1) %p
  %f = call spir_func i32 @fib(i32 %v)
  store i32 %f, ptr addrspace(1) %p
  ret void
}
)",
                                     *compiler.getLLVMContext());
  ASSERT_TRUE(module);
  const BackendTest::BuildFailure failure = BackendTest::BuildExpectingFailure(compiler, *module);
  ASSERT_TRUE(failure.failed);
  EXPECT_EQ(failure.code, CL_DEV_INVALID_BINARY);
  EXPECT_NE(failure.log.find("error: Unsupported recursive call in function:"), std::string::npos)
      << failure.log;
  EXPECT_NE(failure.log.find("fib"), std::string::npos) << failure.log;
}
