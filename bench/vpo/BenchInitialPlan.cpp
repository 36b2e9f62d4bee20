//===- BenchInitialPlan.cpp - The initial plan of a SIMD loop -------------===//
//
// A SIMD loop of about 2 000 instructions with 8 loop entities (the
// induction, a linear value, a clause reduction carried by a PHI, a
// recognised sum and four privates) becomes its initial plan through
// buildHierarchicalCFG; the same loop's plain import alone is the baseline.
// Goal: the initial plan at most 2x the plain import. A loop with 16 and
// one with 256 private clause variables, each stored to in the body, are
// built the same way; goal: 256 at most 20x the time of 16.
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// `Privates` private clause variables, each stored to in the body, and
/// about `Size` further instructions in groups of four.
std::string simdLoop(unsigned Size, unsigned Privates) {
  std::string Clauses, Allocas, Stores;
  for (unsigned P = 0; P < Privates; ++P) {
    std::string N = std::to_string(P);
    Allocas += "  %priv";
    Allocas += N;
    Allocas += " = alloca i32\n";
    Clauses += ", \"QUAL.OMP.PRIVATE:TYPED\"(ptr %priv";
    Clauses += N;
    Clauses += ", i32 0, i32 1)";
    Stores += "  store i32 %k, ptr %priv";
    Stores += N;
    Stores += "\n";
  }
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @use(ptr)
define i32 @f(ptr %a, i64 %n, i32 %k) {
entry:
  %red = alloca i32
  %lin = alloca ptr
)";
  IR += Allocas;
  IR += R"(  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %red, i32 0, i32 1), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %lin, i32 0, i32 1, i32 1))";
  IR += Clauses;
  IR += R"( ]
  %r0 = load i32, ptr %red
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [%r0, %region], [%s.next, %loop]
  %u = phi i32 [0, %region], [%u.next, %loop]
  %lv = load ptr, ptr %lin
  call void @use(ptr %lv)
  %v0 = add i32 %k, 0
)";
  IR += Stores;
  for (unsigned G = 0; G < Size / 4; ++G)
    IR += (Twine("  %p") + Twine(G) + " = getelementptr i32, ptr %a, i64 %i\n  %l" + Twine(G) +
           " = load i32, ptr %p" + Twine(G) + "\n  %v" + Twine(G + 1) + " = add i32 %v" +
           Twine(G) + ", %l" + Twine(G) + "\n  store i32 %v" + Twine(G + 1) + ", ptr %p" +
           Twine(G) + "\n")
              .str();
  IR += (Twine("  %s.next = add i32 %s, %v") + Twine(Size / 4) + "\n").str();
  IR += R"(  %u.next = add i32 %u, %v0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  %u.l = phi i32 [%u.next, %loop]
  store i32 %s.l, ptr %red
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %u.l
}
)";
  return IR;
}

struct LoopSetup {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  Function *F = nullptr;
  Loop *L = nullptr;
  WRNVecLoopNode *Region = nullptr;
  DominatorTree *DT = nullptr;
  LoopInfo *LI = nullptr;
  ScalarEvolution *SE = nullptr;
  AssumptionCache *AC = nullptr;
  std::unique_ptr<PredicatedScalarEvolution> PSE;
  std::unique_ptr<LegalityLLVM> Legal;

  LoopSetup(unsigned Size, unsigned Privates) {
    SMDiagnostic Err;
    M = parseAssemblyString(simdLoop(Size, Privates), Err, Ctx);
    if (!M)
      report_fatal_error("benchmark loop does not parse");
    registerVPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    F = M->getFunction("f");
    WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(*F);
    WRI.buildWRGraph(WRegionCollection::LLVMIR);
    Region = static_cast<WRNVecLoopNode *>((*WRI.getWRGraph())[0]);
    L = Region->getTheLoop<Loop>();
    DT = &FAM.getResult<DominatorTreeAnalysis>(*F);
    LI = &FAM.getResult<LoopAnalysis>(*F);
    SE = &FAM.getResult<ScalarEvolutionAnalysis>(*F);
    AC = &FAM.getResult<AssumptionAnalysis>(*F);
    if (!L)
      report_fatal_error("benchmark region has no loop");
    PSE = std::make_unique<PredicatedScalarEvolution>(*SE, *L);
    Legal = std::make_unique<LegalityLLVM>(L, *PSE, F, &Ctx);
    if (!Legal->canVectorize(*DT, Region))
      report_fatal_error("benchmark loop is not legal");
  }
};

void BM_PlainImport(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)), 4);
  for (auto _ : State) {
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    VPlanAssumptionCache Assumptions(S.AC, S.DT);
    VPlanLoopCFGBuilder Builder(&Plan, S.L, S.LI, nullptr, &Assumptions);
    Builder.buildCFG();
    benchmark::DoNotOptimize(Plan.size());
  }
}
BENCHMARK(BM_PlainImport)->Arg(2000)->Unit(benchmark::kMicrosecond);

void buildInitialPlans(benchmark::State &State, LoopSetup &S) {
  for (auto _ : State) {
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    VPlanHCFGBuilder Builder(S.L, S.LI, S.M->getDataLayout(), S.Region, &Plan, S.Legal.get(),
                             *S.AC, *S.DT, S.SE, nullptr);
    benchmark::DoNotOptimize(Builder.buildHierarchicalCFG());
  }
}

void BM_InitialPlan(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)), 4);
  buildInitialPlans(State, S);
}
BENCHMARK(BM_InitialPlan)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_InitialPlanPrivateClauses(benchmark::State &State) {
  LoopSetup S(0, static_cast<unsigned>(State.range(0)));
  buildInitialPlans(State, S);
}
BENCHMARK(BM_InitialPlanPrivateClauses)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
