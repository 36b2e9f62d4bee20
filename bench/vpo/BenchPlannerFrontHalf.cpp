//===- BenchPlannerFrontHalf.cpp - The planner from initial plan to plan map -===//
//
// A lane loop (simdlen 16, 16 iterations) of about 1 000 and 10 000 body
// instructions goes through the planner's front half: initial plan, factor
// list, entity import and checks, entity lowering and early transforms, the
// plan's analyses, the per-instruction checks and the plan map. Baseline:
// LLVM's O2 function simplification pipeline on a fresh copy of the same
// function. Goals: 10 000 at most 12x the time of 1 000, and each size below
// the O2 pipeline on it.
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Legality.h"
#include "WRegionInfo/WRegionKinds.h"
#include "planner/VPlannerLLVM.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A kernel's lane loop: about `Size` body instructions in groups of four
/// (address, load, add, store) over floats.
std::string laneLoop(unsigned Size) {
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, float %k) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %v0 = fadd float %k, 0.0
)";
  for (unsigned G = 0; G < Size / 4; ++G)
    IR += (Twine("  %p") + Twine(G) + " = getelementptr float, ptr %a, i64 %i\n  %l" + Twine(G) +
           " = load float, ptr %p" + Twine(G) + "\n  %v" + Twine(G + 1) + " = fadd float %v" +
           Twine(G) + ", %l" + Twine(G) + "\n  store float %v" + Twine(G + 1) + ", ptr %p" +
           Twine(G) + "\n")
              .str();
  IR += R"(  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  return IR;
}

struct Analyses {
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  Analyses() {
    registerVPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }
};

std::unique_ptr<Module> parseLaneLoop(LLVMContext &Ctx, unsigned Size) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(laneLoop(Size), Err, Ctx);
  if (!M)
    report_fatal_error("benchmark loop does not parse");
  return M;
}

void BM_PlannerFrontHalf(benchmark::State &State) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = parseLaneLoop(Ctx, static_cast<unsigned>(State.range(0)));
  Analyses A;
  Function &F = *M->getFunction("f");
  WRegionInfo &WRI = A.FAM.getResult<WRegionInfoAnalysis>(F);
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  auto *Region = static_cast<WRNVecLoopNode *>((*WRI.getWRGraph())[0]);
  Loop *L = Region->getTheLoop<Loop>();
  auto &DT = A.FAM.getResult<DominatorTreeAnalysis>(F);
  auto &LI = A.FAM.getResult<LoopAnalysis>(F);
  auto &SE = A.FAM.getResult<ScalarEvolutionAnalysis>(F);
  auto &AC = A.FAM.getResult<AssumptionAnalysis>(F);
  auto &TTI = A.FAM.getResult<TargetIRAnalysis>(F);
  auto &TLI = A.FAM.getResult<TargetLibraryAnalysis>(F);
  PredicatedScalarEvolution PSE(SE, *L);
  LegalityLLVM Legal(L, PSE, &F, &Ctx);
  if (!Legal.canVectorize(DT, Region))
    report_fatal_error("benchmark loop is not legal");
  VPAnalysesFactory Factory(SE, L, &DT, M->getDataLayout());
  for (auto _ : State) {
    ++VPlanner::VPlanOrderNumber;
    VPlannerLLVM Planner(Region, L, &LI, F, TTI, &TLI, DT, &Legal);
    Planner.readLoopMetadata();
    if (!Planner.buildInitialVPlans(M.get(), "loop", AC, Factory, &SE, /*IsLegal=*/true))
      report_fatal_error("benchmark loop is not planned");
    benchmark::DoNotOptimize(Planner.getVPlans().size());
  }
}
BENCHMARK(BM_PlannerFrontHalf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_O2FunctionPipeline(benchmark::State &State) {
  LLVMContext Ctx;
  std::unique_ptr<Module> Original = parseLaneLoop(Ctx, static_cast<unsigned>(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    std::unique_ptr<Module> M = CloneModule(*Original);
    auto A = std::make_unique<Analyses>();
    FunctionPassManager FPM =
        A->PB.buildFunctionSimplificationPipeline(OptimizationLevel::O2, ThinOrFullLTOPhase::None);
    State.ResumeTiming();
    FPM.run(*M->getFunction("f"), A->FAM);
    State.PauseTiming();
    A.reset();
    M.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_O2FunctionPipeline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
