//===- DataReorderingJitTest.cpp - Heat-named sections load and run -------===//
//
// Globals placed in heat-named sections by data reordering are linked and
// run by the JIT as they are without it: the same results call for call.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"

#include "IPORegistry.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <vector>

using namespace llvm;

namespace {

const char *const ProfiledModule = R"IR(
@counter = internal global i64 5
@table = internal global [8 x i32] [i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8], align 16

define i64 @step(i32 %i) !prof !0 {
entry:
  %slot = and i32 %i, 7
  %at = getelementptr [8 x i32], ptr @table, i32 0, i32 %slot
  %v = load i32, ptr %at
  %w = add i32 %v, %i
  store i32 %w, ptr %at
  %c = load i64, ptr @counter
  %wide = sext i32 %w to i64
  %n = add i64 %c, %wide
  store i64 %n, ptr @counter
  ret i64 %n
}

!0 = !{!"function_entry_count", i64 100000}
)IR";

std::vector<int64_t> run(bool Reorder, bool &Placed) {
  std::vector<int64_t> Results;
  auto Context = std::make_unique<LLVMContext>();
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(ProfiledModule, Diagnostic, *Context);
  if (!M) {
    ADD_FAILURE() << Diagnostic.getMessage().str();
    return Results;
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
    ModulePassManager MPM;
    if (Error E = PB.parsePassPipeline(MPM, Reorder ? "datareordering" : "verify")) {
      ADD_FAILURE() << toString(std::move(E));
      return Results;
    }
    MPM.run(*M, MAM);
  }
  Placed = M->getNamedGlobal("table")->getSection().starts_with(".pdo") &&
           M->getNamedGlobal("counter")->getSection().starts_with(".pdo");
  harness::KernelJit Jit;
  EXPECT_EQ(Jit.error(), "");
  EXPECT_EQ(Jit.addModule(std::move(M), std::move(Context)), "");
  auto *Step = Jit.lookupFunction<int64_t(int32_t)>("step");
  if (!Step) {
    ADD_FAILURE() << "no step";
    return Results;
  }
  for (int32_t I = -40; I < 200; I += 3)
    Results.push_back(Step(I));
  return Results;
}

} // namespace

TEST(DataReorderingJit, GlobalsInHeatSectionsComputeTheSame) {
  bool PlacedOff = true, PlacedOn = false;
  const std::vector<int64_t> Off = run(/*Reorder=*/false, PlacedOff);
  const std::vector<int64_t> On = run(/*Reorder=*/true, PlacedOn);
  EXPECT_FALSE(PlacedOff);
  EXPECT_TRUE(PlacedOn);
  ASSERT_FALSE(Off.empty());
  EXPECT_EQ(On, Off);
}
