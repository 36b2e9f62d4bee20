// Two builds run "vplan-vec" at once, each in its own context on its own
// thread: each sees only its own loops' refusals and error-hook calls, and
// the loop counter they share counts every loop once. And the pass is
// required (never skipped) only in the form builds for OpenCL C++ or O0 get.

#include "Vectorizer/DriverLLVM.h"

#include "ReportVerbosityScope.h"
#include "VPORegistry.h"
#include "planner/Planner.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// Two SIMD loops: one with a switch (refused by the structural checks),
/// one the planner takes and the code generator refuses (its inclusive
/// bound may be the counter's largest value, and its value is used after
/// it).
const char *const TwoLoops = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  switch i32 %v, label %latch [ i32 1, label %one ]
one:
  store i32 0, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop2
loop2:
  %j = phi i64 [ 0, %exit ], [ %j.next, %loop2 ]
  %q = getelementptr i32, ptr %a, i64 %j
  store i32 1, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %d = icmp ule i64 %j.next, %n
  br i1 %d, label %loop2, label %done
done:
  %last = phi i64 [ %j, %loop2 ]
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  store i64 %last, ptr %a
  ret void
}
)";

/// Builds and runs the pass `Rounds` times in a context of its own; the
/// number of hook calls.
unsigned buildManyTimes(unsigned Rounds) {
  unsigned Calls = 0;
  for (unsigned R = 0; R < Rounds; ++R) {
    LLVMContext Context;
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(TwoLoops, Err, Context);
    if (!M)
      return ~0u;
    PassBuilder PB;
    registerVPOPasses(PB, nullptr);
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    FunctionPassManager FPM;
    FPM.addPass(VPlanDriverLLVMPass(false, false, [&Calls](Function *F, VecErrorKind Kind) {
      if (F->getName() == "f" && Kind == VecErrorKind::Bailout)
        ++Calls;
    }));
    FPM.run(*M->getFunction("f"), FAM);
  }
  return Calls;
}

/// The hook calls of `buildManyTimes(Rounds)` run on each of two threads
/// at once.
std::vector<unsigned> buildOnTwoThreads(unsigned Rounds) {
  std::vector<unsigned> Calls(2, 0);
  std::vector<std::thread> Threads;
  for (unsigned T = 0; T < 2; ++T)
    Threads.emplace_back([&Calls, T, Rounds] { Calls[T] = buildManyTimes(Rounds); });
  for (std::thread &T : Threads)
    T.join();
  return Calls;
}

TEST(VPlanDriverThreads, BuildsOnTwoThreadsKeepTheirOwnRefusals) {
  constexpr unsigned Rounds = 20;
  const int32_t Before = VPlanner::VPlanOrderNumber.load();
  const std::vector<unsigned> Calls = buildOnTwoThreads(Rounds);
  // Two refusals per build: the switch loop, and the planned loop, whose
  // inclusive bound the code generator cannot count to.
  EXPECT_EQ(Calls[0], 2 * Rounds);
  EXPECT_EQ(Calls[1], 2 * Rounds);
  // Only the planned loop reaches the per-loop pipeline and its number.
  EXPECT_EQ(VPlanner::VPlanOrderNumber.load() - Before, int32_t(2 * Rounds));
}

// With the report on, both builds write their refusals into their own
// loops' reports at once.
TEST(VPlanDriverThreads, BuildsOnTwoThreadsWithTheReportOn) {
  constexpr unsigned Rounds = 10;
  vpo_test::ReportVerbosity Report("high");
  const std::vector<unsigned> Calls = buildOnTwoThreads(Rounds);
  EXPECT_EQ(Calls[0], 2 * Rounds);
  EXPECT_EQ(Calls[1], 2 * Rounds);
}

/// Runs the form of "vplan-vec" a build with `Sycl` and `O0` gets over
/// TwoLoops with @f made optnone, under the standard instrumentation (which
/// skips optional passes on optnone functions); the number of hook calls.
unsigned hookCallsOnOptNone(bool Sycl, bool O0) {
  LLVMContext Context;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(TwoLoops, Err, Context);
  if (!M)
    return ~0u;
  Function &F = *M->getFunction("f");
  F.addFnAttr(Attribute::OptimizeNone);
  F.addFnAttr(Attribute::NoInline);
  PassInstrumentationCallbacks PIC;
  StandardInstrumentations SI(Context, /*DebugLogging=*/false);
  PassBuilder PB(nullptr, PipelineTuningOptions(), std::nullopt, &PIC);
  registerVPOPasses(PB, nullptr);
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  SI.registerCallbacks(PIC, &MAM);
  unsigned Calls = 0;
  FunctionPassManager FPM;
  addVPlanDriverLLVMPass(FPM, Sycl, O0, [&Calls](Function *, VecErrorKind) { ++Calls; });
  ModulePassManager MPM;
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  MPM.run(*M, MAM);
  return Calls;
}

TEST(VPlanDriverRequired, RunsOnOptNoneFunctionsOnlyForOpenCLCxxOrO0) {
  EXPECT_EQ(hookCallsOnOptNone(false, false), 0u);
  EXPECT_EQ(hookCallsOnOptNone(true, false), 2u);
  EXPECT_EQ(hookCallsOnOptNone(false, true), 2u);
  // Both forms print as the same pass.
  EXPECT_EQ(VPlanDriverLLVMRequiredPass::name(), VPlanDriverLLVMPass::name());
}

} // namespace
