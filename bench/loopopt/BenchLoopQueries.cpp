// Structural and value-range queries over every node pair of a generated
// region of N nodes (loops of instructions and ifs), with the loop
// statistics cached by a provider as the pass pipeline caches them; and the
// redundant-node clean-up over a region of N nodes whose loops have no
// effect. With N doubled the pair benchmark should cost at most about x4.5
// and the clean-up about x2.2.

#include "HIRBenchFixture.h"

#include "DDRefUtils.h"
#include "HIRLoopStatistics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

struct StatisticsProvider final : HIRAnalysisProvider {
  HIRLoopStatistics *Stats = nullptr;
  void forEachCached(function_ref<void(HIRAnalysisBase &)> Fn) const override { Fn(*Stats); }
};

struct QueryFixture : BenchSupport::HIRRegionFixture {
  HIRLoopStatistics Stats;
  StatisticsProvider Provider;
  std::vector<HLNode *> Nodes;

  /// Loops of 8 instructions and one if holding one more, until N nodes.
  explicit QueryFixture(unsigned N) : HIRRegionFixture("define void @f(i64 %n) { ret void }") {
    Provider.Stats = &Stats;
    HIRF->setAnalysisProvider(&Provider);
    DDRefUtils &DDRU = HIRF->getDDRefUtils();
    Type *I64 = Type::getInt64Ty(Context);
    auto Const = [&](int64_t V) { return DDRU.createConstDDRef(I64, V); };
    while (Nodes.size() < N) {
      HLLoop *L = HNU->createHLLoop(nullptr, Const(0), Const(99), Const(1), 1);
      L->setNSW(true);
      HNU->insertAsLastChild(Reg, L);
      Nodes.push_back(L);
      for (unsigned I = 0; I < 8 && Nodes.size() < N; ++I) {
        HLInst *Inst = HNU->createCopyInst(Const(I), "c");
        HNU->insertAsLastChild(L, Inst);
        Nodes.push_back(Inst);
      }
      if (Nodes.size() + 2 > N)
        break;
      HLIf *If = HNU->createHLIf(HLPredicate(CmpInst::ICMP_SGT),
                                 DDRU.createSelfBlobRef(F->getArg(0)), Const(5));
      HNU->insertAsLastChild(L, If);
      HLInst *Inst = HNU->createCopyInst(Const(9), "t");
      HNU->insertAsLastChild(If, Inst, true);
      Nodes.push_back(If);
      Nodes.push_back(Inst);
    }
    HNU->initTopSortNum();
  }
  ~QueryFixture() {
    HIRF->setAnalysisProvider(nullptr);
    HNU.reset();
  }
};

void BM_QueriesOverAllPairs(benchmark::State &State) {
  unsigned N = State.range(0);
  QueryFixture T(N);
  CanonExpr *IV = T.HIRF->getCanonExprUtils().createCanonExpr(Type::getInt64Ty(T.Context));
  IV->addIV(1, 0, 2);
  for (auto _ : State) {
    unsigned Count = 0;
    for (HLNode *A : T.Nodes) {
      int64_t V;
      Count += HLNodeUtils::getMaxValue(IV, A, V);
      for (HLNode *B : T.Nodes) {
        Count += HLNodeUtils::dominates(A, B);
        Count += HLNodeUtils::postDominates(A, B);
        Count += HLNodeUtils::isBetweenNodes(A, A, B);
        Count += HLNodeUtils::contains(A, B, false);
        Count += HLNodeUtils::areUnderSameParentAndCase(A, B);
      }
    }
    benchmark::DoNotOptimize(Count);
  }
}
BENCHMARK(BM_QueriesOverAllPairs)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RemoveRedundantNodes(benchmark::State &State) {
  unsigned N = State.range(0);
  for (auto _ : State) {
    State.PauseTiming();
    auto T = std::make_unique<QueryFixture>(N);
    State.ResumeTiming();
    benchmark::DoNotOptimize(T->HNU->removeRedundantNodes(T->Reg, false));
    State.PauseTiming();
    T.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveRedundantNodes)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
