// The dependence graphs of the loop optimiser.
//
// BM_DDGraphLoopNests builds, for every region of the loop-nest kernels
// (their IR at the loop optimiser's entry), the graph of every loop and then
// of the region, with a fresh analysis each iteration; "graph_share" is the
// graphs' time over the time of the default function pipeline at O2 on the
// same functions (goal: at most 0.10). "pairs_second_request" counts the
// pairs tested when every loop is asked again (goal: 0) and
// "region_pairs_after_loops" over "region_pairs_alone" shows the region
// build after all loop builds testing only the pairs whose scope is the
// region.
//
// BM_DDGraphOneGroup/N builds the graph of one loop with N references of
// one array (one symbase group); "peak_kb" is the heap the graph holds at
// its largest. Goal: N = 2000 costs at most 4.5 times N = 1000. On a loaded
// host the times scatter; instruction counts of the graph build alone do
// not: run each size under
//   valgrind --tool=callgrind --collect-atstart=no
//     "--toggle-collect=llvm::loopopt::HIRDDAnalysis::getGraphImpl(*"
//     backend_bench --benchmark_filter='BM_DDGraphOneGroup/N$'
//     --benchmark_min_time=0.000001
// (one iteration each) and compare the collected totals.

#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "analyses/KeltoOptLevel.h"
#include "dd/HIRDDAnalysis.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRSSADeconstruction.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/BasicAliasAnalysis.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>

#include <chrono>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// A module's functions built into HIR through a function analysis
/// manager.
class BuiltModule {
public:
  explicit BuiltModule(std::unique_ptr<Module> M) : M(std::move(M)) {
    if (auto *T = static_cast<cl::opt<bool> *>(
            cl::getRegisteredOptions().lookup("hir-cost-model-throttling")))
      T->setValue(false);
    FAM.registerPass([] { return KeltoOptLevelAnalysis(); });
    MAM.registerPass([] { return KeltoOptLevelAnalysis(); });
    FAM.registerPass([] { return HIRRegionIdentificationAnalysis(); });
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    FAM.registerPass([] { return HIRFrameworkAnalysis(); });
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    for (Function &F : *this->M) {
      if (F.isDeclaration())
        continue;
      FunctionPassManager FPM;
      FPM.addPass(LoopSimplifyPass());
      FPM.addPass(LCSSAPass());
      FPM.addPass(HIRSSADeconstructionPass());
      FPM.run(F, FAM);
      Functions.push_back(&F);
    }
  }
  ~BuiltModule() { FAM.clear(); }

  HIRFramework &hir(Function &F) { return FAM.getResult<HIRFrameworkAnalysis>(F).get(); }
  std::unique_ptr<HIRDDAnalysis> analysis(Function &F) {
    auto AA = std::make_unique<AAResults>(FAM.getResult<TargetLibraryAnalysis>(F));
    AA->addAAResult(FAM.getResult<BasicAA>(F));
    return std::make_unique<HIRDDAnalysis>(hir(F), nullptr, std::move(AA));
  }
  std::vector<Function *> Functions;

private:
  std::unique_ptr<Module> M;
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
};

std::unique_ptr<Module> parse(LLVMContext &Ctx, const char *Path) {
  SMDiagnostic Error;
  return parseAssemblyFile(Path, Error, Ctx);
}

std::unique_ptr<Module> parseText(LLVMContext &Ctx, const std::string &Text) {
  SMDiagnostic Error;
  return parseAssemblyString(Text, Error, Ctx);
}

std::vector<HLLoop *> loopsOf(HLRegion *R) {
  std::vector<HLLoop *> Out;
  HLNodeUtils::walkRange(R, R->getChildren().begin(), R->getChildren().end(), [&](HLNode *N) {
    if (auto *L = dyn_cast<HLLoop>(N))
      Out.push_back(L);
    return true;
  });
  return Out;
}

/// The time of the default O2 function pipeline over a copy of the module.
double pipelineSeconds(const char *Path) {
  LLVMContext Ctx;
  auto M = parse(Ctx, Path);
  if (!M)
    return 0;
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  FunctionPassManager FPM =
      PB.buildFunctionSimplificationPipeline(OptimizationLevel::O2, ThinOrFullLTOPhase::None);
  auto Start = std::chrono::steady_clock::now();
  for (Function &F : *M)
    if (!F.isDeclaration())
      FPM.run(F, FAM);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_DDGraphLoopNests(benchmark::State &State) {
  LLVMContext Ctx;
  auto M = parse(Ctx, ZEMYX_LOOPNESTS_IR);
  if (!M) {
    State.SkipWithError("cannot read the loop-nest kernels");
    return;
  }
  BuiltModule B(std::move(M));
  uint64_t SecondRequest = 0, RegionAfterLoops = 0, RegionAlone = 0;
  double Seconds = 0;
  for (auto _ : State) {
    auto Start = std::chrono::steady_clock::now();
    SecondRequest = RegionAfterLoops = 0;
    for (Function *F : B.Functions) {
      auto DDA = B.analysis(*F);
      for (HLRegion *R : B.hir(*F).getRegions()) {
        std::vector<HLLoop *> Loops = loopsOf(R);
        // Innermost first, as transforms ask.
        for (auto It = Loops.rbegin(); It != Loops.rend(); ++It)
          DDA->getGraph(*It);
        const uint64_t AfterLoops = DDA->getNumTestedPairs();
        for (HLLoop *L : Loops)
          DDA->getGraph(L);
        SecondRequest += DDA->getNumTestedPairs() - AfterLoops;
        DDA->getGraph(R);
        RegionAfterLoops += DDA->getNumTestedPairs() - AfterLoops;
      }
    }
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  for (Function *F : B.Functions) {
    auto DDA = B.analysis(*F);
    for (HLRegion *R : B.hir(*F).getRegions())
      DDA->getGraph(R);
    RegionAlone += DDA->getNumTestedPairs();
  }
  const double Pipeline = pipelineSeconds(ZEMYX_LOOPNESTS_IR);
  const double PerIteration = Seconds / static_cast<double>(State.iterations());
  State.counters["graph_us"] = PerIteration * 1e6;
  State.counters["pipeline_us"] = Pipeline * 1e6;
  State.counters["graph_share"] = Pipeline > 0 ? PerIteration / Pipeline : 0;
  State.counters["pairs_second_request"] = static_cast<double>(SecondRequest);
  State.counters["region_pairs_after_loops"] = static_cast<double>(RegionAfterLoops);
  State.counters["region_pairs_alone"] = static_cast<double>(RegionAlone);
}
BENCHMARK(BM_DDGraphLoopNests)->Unit(benchmark::kMicrosecond);

/// One loop of 100 iterations with N accesses of one array: stores and
/// loads of a[i + k].
std::string oneGroupIR(int N) {
  std::string S = "define void @g(ptr %a) {\nentry:\n  br label %loop\nloop:\n"
                  "  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n";
  for (int K = 0; K < N; ++K) {
    std::string Idx = "%x" + std::to_string(K), Ptr = "%p" + std::to_string(K);
    S += "  " + Idx + " = add nuw nsw i64 %i, " + std::to_string(K % 97) + "\n";
    S += "  " + Ptr + " = getelementptr inbounds i32, ptr %a, i64 " + Idx + "\n";
    if (K % 2)
      S += "  store i32 " + std::to_string(K) + ", ptr " + Ptr + "\n";
    else
      S += "  %v" + std::to_string(K) + " = load i32, ptr " + Ptr + "\n";
  }
  S += "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp eq i64 %i.next, 100\n"
       "  br i1 %c, label %exit, label %loop\nexit:\n  ret void\n}\n";
  return S;
}

void BM_DDGraphOneGroup(benchmark::State &State) {
  LLVMContext Ctx;
  auto M = parseText(Ctx, oneGroupIR(static_cast<int>(State.range(0))));
  if (!M) {
    State.SkipWithError("cannot parse the group");
    return;
  }
  BuiltModule B(std::move(M));
  Function *F = B.Functions.front();
  if (B.hir(*F).getRegions().empty()) {
    State.SkipWithError("no region");
    return;
  }
  HLRegion *R = B.hir(*F).getRegions().front();
  HLLoop *L = loopsOf(R).front();
  size_t Peak = 0;
  for (auto _ : State) {
    auto DDA = B.analysis(*F);
    const size_t Before = mallinfo2().uordblks;
    DDA->getGraph(L);
    Peak = std::max(Peak, mallinfo2().uordblks - std::min(Before, mallinfo2().uordblks));
  }
  State.counters["peak_kb"] = static_cast<double>(Peak) / 1024.0;
}
BENCHMARK(BM_DDGraphOneGroup)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
