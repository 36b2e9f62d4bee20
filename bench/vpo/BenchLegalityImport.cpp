//===- BenchLegalityImport.cpp - Legality and plain import of SIMD loops --===//
//
// A SIMD loop of 2 000 or 20 000 instructions (a chain of loads, adds and
// stores over one array, with one reduction clause variable, one private
// and one value used after the loop) goes through the legality check and
// the plain import into a fresh plan; the same loop blocks are cloned and
// remapped by LLVM's CloneBasicBlock. Goals: legality plus import of the
// 2 000-instruction loop at most 3x the cloning; the 20 000-instruction
// loop at most 12x the 2 000-instruction one. The legality check alone is
// timed as well.
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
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
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// About `Size` instructions in the loop body: groups of four (address,
/// load, add, store) after the induction.
std::string simdLoop(unsigned Size) {
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define i32 @f(ptr %a, i64 %n, i32 %k) {
entry:
  %red = alloca i32
  %priv = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %red, i32 0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %priv, i32 0, i32 1) ]
  %r0 = load i32, ptr %red
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [%r0, %region], [%s.next, %loop]
  %v0 = add i32 %k, 0
)";
  for (unsigned G = 0; G < Size / 4; ++G)
    IR += (Twine("  %p") + Twine(G) + " = getelementptr i32, ptr %a, i64 %i\n  %l" + Twine(G) +
           " = load i32, ptr %p" + Twine(G) + "\n  %v" + Twine(G + 1) + " = add i32 %v" +
           Twine(G) + ", %l" + Twine(G) + "\n  store i32 %v" + Twine(G + 1) + ", ptr %p" +
           Twine(G) + "\n")
              .str();
  IR += (Twine("  %s.next = add i32 %s, %v") + Twine(Size / 4) + "\n").str();
  IR += R"(  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  %v.l = phi i32 [%v1, %loop]
  store i32 %s.l, ptr %red
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %v.l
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

  explicit LoopSetup(unsigned Size) {
    SMDiagnostic Err;
    M = parseAssemblyString(simdLoop(Size), Err, Ctx);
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
    if (!L)
      report_fatal_error("benchmark region has no loop");
  }
};

void BM_LegalityAndPlainImport(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)));
  DominatorTree &DT = S.FAM.getResult<DominatorTreeAnalysis>(*S.F);
  LoopInfo &LI = S.FAM.getResult<LoopAnalysis>(*S.F);
  ScalarEvolution &SE = S.FAM.getResult<ScalarEvolutionAnalysis>(*S.F);
  AssumptionCache &AC = S.FAM.getResult<AssumptionAnalysis>(*S.F);
  for (auto _ : State) {
    PredicatedScalarEvolution PSE(SE, *S.L);
    LegalityLLVM Legal(S.L, PSE, S.F, &S.Ctx);
    if (!Legal.canVectorize(DT, S.Region))
      State.SkipWithError("the benchmark loop is not legal");
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    {
      VPlanNonMasked Plan(Externals, Unlinked);
      VPlanAssumptionCache Assumptions(&AC, &DT);
      VPlanLoopCFGBuilder Builder(&Plan, S.L, &LI, nullptr, &Assumptions);
      Builder.buildCFG();
      benchmark::DoNotOptimize(Plan.size());
    }
  }
}
BENCHMARK(BM_LegalityAndPlainImport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_LegalityOnly(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)));
  DominatorTree &DT = S.FAM.getResult<DominatorTreeAnalysis>(*S.F);
  ScalarEvolution &SE = S.FAM.getResult<ScalarEvolutionAnalysis>(*S.F);
  for (auto _ : State) {
    PredicatedScalarEvolution PSE(SE, *S.L);
    LegalityLLVM Legal(S.L, PSE, S.F, &S.Ctx);
    benchmark::DoNotOptimize(Legal.canVectorize(DT, S.Region));
  }
}
BENCHMARK(BM_LegalityOnly)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_LLVMCloneLoopBlocks(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)));
  for (auto _ : State) {
    ValueToValueMapTy VMap;
    SmallVector<BasicBlock *, 4> Clones;
    for (BasicBlock *BB : S.L->blocks()) {
      BasicBlock *Clone = CloneBasicBlock(BB, VMap, ".clone", S.F);
      VMap[BB] = Clone;
      Clones.push_back(Clone);
    }
    remapInstructionsInBlocks(Clones, VMap);
    for (BasicBlock *Clone : Clones)
      Clone->dropAllReferences();
    for (BasicBlock *Clone : Clones)
      Clone->eraseFromParent();
  }
}
BENCHMARK(BM_LLVMCloneLoopBlocks)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
