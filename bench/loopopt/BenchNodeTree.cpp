// Insertion into a numbered region of N nodes: N / 10 insertions at random
// spots and at one spot. With both sizes doubled the time should at most
// double (about x2.2 with noise): insertion touches only the new node while
// the gap has room, and renumbering stops at the first consistent node.
// An instruction node holding up to five references allocates nothing
// beyond the node itself: "allocs_beyond_node" (operator new) stays near 0,
// and "heap_bytes_per_node" (malloc, which the reference vector uses when it
// outgrows its inline room) stays near the node's size until a sixth
// reference.

#include "AllocationCounter.h"

#include "HIRBenchFixture.h"

#include "DDRefUtils.h"

#include <benchmark/benchmark.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>

#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

struct TreeFixture : BenchSupport::HIRRegionFixture {
  std::vector<HLNode *> Nodes;

  explicit TreeFixture(unsigned N) : HIRRegionFixture("define void @f() { ret void }") {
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

/// Nodes of a select (five operand slots), each given five references,
/// plus `range(1)` fake references.
void BM_InstNodeAllocations(benchmark::State &State) {
  const unsigned N = State.range(0), Fakes = State.range(1);
  auto T = std::make_unique<TreeFixture>(1);
  Type *I32 = Type::getInt32Ty(T->Context);
  auto *Sel = SelectInst::Create(UndefValue::get(Type::getInt1Ty(T->Context)),
                                 UndefValue::get(I32), UndefValue::get(I32), "s",
                                 T->F->getEntryBlock().getTerminator()->getIterator());
  DDRefUtils &DDRU = T->HIRF->getDDRefUtils();
  uint64_t Allocations = 0, Nodes = 0;
  int64_t HeapBytes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    std::vector<RegDDRef *> Refs;
    for (unsigned I = 0; I < N * (5 + Fakes); ++I)
      Refs.push_back(DDRU.createConstDDRef(I32, I));
    State.ResumeTiming();
    uint64_t Before = BenchSupport::AllocationCount();
    size_t HeapBefore = mallinfo2().uordblks;
    for (unsigned I = 0; I < N; ++I) {
      HLInst *H = T->HNU->createHLInst(Sel);
      RegDDRef **R = &Refs[I * (5 + Fakes)];
      for (unsigned Op = 0; Op < 5; ++Op)
        H->setOperandDDRef(R[Op], Op);
      for (unsigned F = 0; F < Fakes; ++F)
        H->addFakeRvalDDRef(R[5 + F]);
    }
    Allocations += BenchSupport::AllocationCount() - Before;
    HeapBytes += int64_t(mallinfo2().uordblks) - int64_t(HeapBefore);
    Nodes += N;
  }
  // One allocation is the node; the factory's node set grows now and then.
  State.counters["allocs_beyond_node"] = double(Allocations) / double(Nodes) - 1.0;
  State.counters["heap_bytes_per_node"] = double(HeapBytes) / double(Nodes);
  State.counters["node_size"] = double(sizeof(HLInst));
  Sel->eraseFromParent();
}
BENCHMARK(BM_InstNodeAllocations)->Args({10000, 0})->Args({10000, 1})->Iterations(3);

} // namespace
