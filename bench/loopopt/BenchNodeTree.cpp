// Insertion into a numbered region of N nodes: N / 10 insertions at random
// spots and at one spot. With both sizes doubled the time should at most
// double (about x2.2 with noise): insertion touches only the new node while
// the gap has room, and renumbering stops at the first consistent node.

#include "HLNodeUtils.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/AssumptionCache.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>

#include <memory>
#include <random>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

struct TreeFixture {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<HIRFramework> HIRF;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg = nullptr;
  std::vector<HLNode *> Nodes;

  explicit TreeFixture(unsigned N) {
    SMDiagnostic Error;
    M = parseAssemblyString("define void @f() { ret void }", Error, Context);
    F = M->getFunction("f");
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    AC = std::make_unique<AssumptionCache>(*F);
    DT = std::make_unique<DominatorTree>(*F);
    LI = std::make_unique<LoopInfo>(*DT);
    SE = std::make_unique<ScalarEvolution>(*F, *TLI, *AC, *DT, *LI);
    HIRF = std::make_unique<HIRFramework>(*F, *SE);
    IRReg = std::make_unique<IRRegion>(&F->getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*HIRF);
    Reg = HNU->createHLRegion(*IRReg);
    for (unsigned I = 0; I < N; ++I) {
      Nodes.push_back(HNU->createHLLabel("l"));
      HNU->insertAsLastChild(Reg, Nodes.back());
    }
    HNU->initTopSortNum();
  }
};

void BM_InsertAtRandomSpots(benchmark::State &State) {
  unsigned N = State.range(0);
  for (auto _ : State) {
    State.PauseTiming();
    auto T = std::make_unique<TreeFixture>(N);
    std::mt19937 Rng(1);
    State.ResumeTiming();
    for (unsigned I = 0; I < N / 10; ++I) {
      HLNode *Pos = T->Nodes[Rng() % T->Nodes.size()];
      T->HNU->insertBefore(Pos, T->HNU->createHLLabel("n"));
    }
    benchmark::DoNotOptimize(T->Reg->getMaxTopSortNum());
    State.PauseTiming();
    T.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_InsertAtRandomSpots)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_InsertAtOneSpot(benchmark::State &State) {
  unsigned N = State.range(0);
  for (auto _ : State) {
    State.PauseTiming();
    auto T = std::make_unique<TreeFixture>(N);
    HLNode *Pos = T->Nodes[N / 2];
    State.ResumeTiming();
    for (unsigned I = 0; I < N / 10; ++I)
      T->HNU->insertBefore(Pos, T->HNU->createHLLabel("n"));
    benchmark::DoNotOptimize(T->Reg->getMaxTopSortNum());
    State.PauseTiming();
    T.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_InsertAtOneSpot)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
