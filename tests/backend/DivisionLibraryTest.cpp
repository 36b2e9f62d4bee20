//===- DivisionLibraryTest.cpp - Divisions as library calls, end to end ---===//
//
// The replacement of 32-bit divisions by calls of the library's
// non-trapping functions against the guarded instructions of the scalar
// road: a kernel compiled from OpenCL C, rewritten or not, built by both
// pipelines, JIT-compiled with the built-in library and run.
//
//===----------------------------------------------------------------------===//

#include "BackendTestSupport.h"

#include "compiler/CPUCompiler.h"
#include "passes/MathLibraryFunctionsReplacement.h"

#include <gtest/gtest.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 256;

// One work-item walks every element, so that one run sees every divisor.
const char* const kDivisionKernel = R"(
kernel void k(global const int* a, global const int* b, global int* q, global int* r,
              global uint* uq, global uint* ur) {
  for (int i = 0; i < 256; ++i) {
    int x = a[i], y = b[i];
    q[i] = x / y;
    r[i] = x % y;
    uq[i] = (uint)x / (uint)y;
    ur[i] = (uint)x % (uint)y;
  }
}
)";

/// The kernel's IR text, its divisions replaced by library calls when
/// `replace`; `calls` receives the number of calls of the four functions.
std::string KernelIR(const std::string& bitcode, bool replace, int& calls) {
  llvm::LLVMContext context;
  auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernel"), context);
  if (!parsed) {
    ADD_FAILURE() << llvm::toString(parsed.takeError());
    return {};
  }
  std::unique_ptr<llvm::Module> module = std::move(*parsed);
  if (replace) {
    llvm::PassBuilder PB;
    llvm::FunctionPassManager FPM;
    FPM.addPass(llvm::MathLibraryFunctionsReplacementPass(/*ReplaceDivRem=*/true));
    llvm::ModulePassManager MPM;
    MPM.addPass(llvm::createModuleToFunctionPassAdaptor(std::move(FPM)));
    BackendTest::RunModulePasses(PB, MPM, *module);
  }
  calls = 0;
  for (llvm::Function& function : *module)
    for (llvm::Instruction& instruction : llvm::instructions(function))
      if (auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction))
        if (const llvm::Function* callee = call->getCalledFunction())
          calls += callee->getName() == "_Z4idivii" || callee->getName() == "_Z4iremii" ||
                   callee->getName() == "_Z4udivjj" || callee->getName() == "_Z4uremjj";
  std::string text;
  llvm::raw_string_ostream stream(text);
  module->print(stream, nullptr);
  return text;
}

struct Results {
  std::vector<int32_t> q, r;
  std::vector<uint32_t> uq, ur;
};

/// Builds `ir` with pipeline `typeOne` or the default one and runs it.
bool BuildAndRun(const std::string& ir, bool typeOne, const std::vector<int32_t>& a,
                 const std::vector<int32_t>& b, Results& out) {
  BackendTest::TestCompilerConfig config;
  config.passManagerType = typeOne ? 1 : 0;
  Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
  auto jit = BackendTest::BuildAndJit(compiler, ir);
  if (!jit)
    return false;
  auto entry = jit->lookup("k");
  if (!entry) {
    ADD_FAILURE() << llvm::toString(entry.takeError());
    return false;
  }
  out.q.assign(kCount, 0x5a5a5a5a);
  out.r.assign(kCount, 0x5a5a5a5a);
  out.uq.assign(kCount, 0x5a5a5a5au);
  out.ur.assign(kCount, 0x5a5a5a5au);
  return BackendTest::RunOneWorkItem(entry->toPtr<void*>(), {a.data(), b.data(), out.q.data(),
                                                             out.r.data(), out.uq.data(),
                                                             out.ur.data()});
}

// Zero divisors, (INT_MIN, -1), the extremes and random pairs: the calls
// and the guarded instructions both give OpenCL's values (x / 0 = x,
// x % 0 = 0, INT_MIN / -1 = INT_MIN, INT_MIN % -1 = 0), without a trap, in
// both pipelines.
TEST(DivisionLibrary, CallsAndGuardedInstructionsGiveTheSameValues) {
  BackendTest::StartBackend();
  const std::string bitcode = BackendTest::CompileKernels(kDivisionKernel, "-cl-std=CL3.0");
  ASSERT_FALSE(bitcode.empty());
  std::vector<int32_t> a(kCount), b(kCount);
  std::mt19937 random(96);
  const int32_t special[][2] = {{7, 0},        {INT_MIN, -1}, {INT_MIN, 0}, {0, 0},
                                {INT_MAX, -1}, {INT_MIN, 1},  {-7, 2},      {7, -2},
                                {-1, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN}, {5, INT_MAX}};
  for (int i = 0; i < kCount; ++i) {
    if (i < static_cast<int>(std::size(special))) {
      a[i] = special[i][0];
      b[i] = special[i][1];
    } else {
      a[i] = static_cast<int32_t>(random());
      b[i] = i % 4 == 0 ? 0 : static_cast<int32_t>(random() % 2001) - 1000;
    }
  }
  int replacedCalls = 0, plainCalls = 0;
  const std::string replaced = KernelIR(bitcode, /*replace=*/true, replacedCalls);
  const std::string plain = KernelIR(bitcode, /*replace=*/false, plainCalls);
  ASSERT_EQ(replacedCalls, 4);
  ASSERT_EQ(plainCalls, 0);
  for (bool typeOne : {false, true}) {
    Results withCalls, guarded;
    ASSERT_TRUE(BuildAndRun(replaced, typeOne, a, b, withCalls)) << typeOne;
    ASSERT_TRUE(BuildAndRun(plain, typeOne, a, b, guarded)) << typeOne;
    for (int i = 0; i < kCount; ++i) {
      const int64_t x = a[i], y = b[i];
      const bool trap = y == 0 || (x == INT_MIN && y == -1);
      const int32_t wantQ = static_cast<int32_t>(trap ? x : x / y);
      const int32_t wantR = static_cast<int32_t>(trap ? 0 : x % y);
      const uint32_t ux = static_cast<uint32_t>(a[i]), uy = static_cast<uint32_t>(b[i]);
      const uint32_t wantUQ = uy == 0 ? ux : ux / uy, wantUR = uy == 0 ? 0 : ux % uy;
      const std::string where = "pipeline " + std::to_string(typeOne) + " lane " +
                                std::to_string(i) + ": " + std::to_string(x) + ", " +
                                std::to_string(y);
      EXPECT_EQ(withCalls.q[i], wantQ) << where;
      EXPECT_EQ(withCalls.r[i], wantR) << where;
      EXPECT_EQ(withCalls.uq[i], wantUQ) << where;
      EXPECT_EQ(withCalls.ur[i], wantUR) << where;
      EXPECT_EQ(guarded.q[i], wantQ) << where;
      EXPECT_EQ(guarded.r[i], wantR) << where;
      EXPECT_EQ(guarded.uq[i], wantUQ) << where;
      EXPECT_EQ(guarded.ur[i], wantUR) << where;
    }
  }
}

} // namespace
