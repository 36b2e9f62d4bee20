//===- BenchWRegion.cpp - Creating region nodes and asking their kinds ----===//
//
// 10 000 nodes of each kind are created and destroyed; the counter
// "allocs_per_node" gives the heap allocations each takes (goal: one, its
// containers inline), and "allocs_per_item" those of one clause item added
// to each (goal: one). Over 41 000 nodes of mixed kinds, all 27 kind
// predicates cost at most twice a sweep that only reads the kind id
// (compare BM_WRegionPredicateSweep/1000 with BM_WRegionKindIdSweep/1000).
//
//===----------------------------------------------------------------------===//

#include "AllocationCounter.h"

#include "WRegionInfo/WRegionKinds.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

constexpr int NodesPerKind = 10000;

struct BenchIR {
  LLVMContext Ctx;
  Module M{"bench", Ctx};
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 Function::ExternalLinkage, "f", &M);
  BasicBlock *BB = BasicBlock::Create(Ctx, "entry", F);
};

template <typename NodeTy> WRegionNode *make(BasicBlock *BB) {
  if constexpr (std::is_constructible_v<NodeTy, BasicBlock *, LoopInfo *, bool>)
    return new NodeTy(BB, nullptr, false);
  else if constexpr (std::is_constructible_v<NodeTy, BasicBlock *, bool>)
    return new NodeTy(BB, false);
  else if constexpr (std::is_constructible_v<NodeTy, BasicBlock *, LoopInfo *>)
    return new NodeTy(BB, static_cast<LoopInfo *>(nullptr));
  else
    return new NodeTy(BB);
}

WRegionNode *makeKind(unsigned Kind, BasicBlock *BB) {
  switch (Kind) {
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS)                               \
  case ID:                                                                     \
    return make<CLASS>(BB);
#include "WRegionInfo/WRegionKinds.def"
  default:
    return nullptr;
  }
}

/// Adds one item to the first container the kind holds, if any.
bool addItem(WRegionNode &W, Value *V) {
  if (W.canHavePrivate())
    return W.getPriv().add(V), true;
  if (W.canHaveFirstprivate())
    return W.getFpriv().add(V), true;
  if (W.canHaveLivein())
    return W.getLivein().add(V), true;
  if (W.canHaveReduction())
    return W.getRed().add(V), true;
  if (W.canHaveDepend())
    return W.getDepend().add(V), true;
  return false;
}

void BM_WRegionCreateDestroy(benchmark::State &State) {
  BenchIR IR;
  const unsigned Kind = State.range(0);
  const bool WithItem = State.range(1);
  Value *V = IR.BB; // any value serves as an operand
  std::vector<WRegionNode *> Nodes(NodesPerKind);
  uint64_t Allocations = 0, Items = 0;
  for (auto _ : State) {
    const uint64_t Before = BenchSupport::AllocationCount();
    for (WRegionNode *&W : Nodes) {
      W = makeKind(Kind, IR.BB);
      if (WithItem)
        Items += addItem(*W, V);
    }
    Allocations += BenchSupport::AllocationCount() - Before;
    for (WRegionNode *W : Nodes)
      delete W;
  }
  State.SetLabel(WRegionNode::getKindName(Kind).str());
  const double Created = double(NodesPerKind) * State.iterations();
  if (WithItem && Items)
    State.counters["allocs_per_item"] = (double(Allocations) - Created) / double(Items);
  else
    State.counters["allocs_per_node"] = double(Allocations) / Created;
}
BENCHMARK(BM_WRegionCreateDestroy)
    ->ArgsProduct({benchmark::CreateDenseRange(0, WRegionNode::WRN_KIND_COUNT - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

struct MixedNodes {
  BenchIR IR;
  std::vector<std::unique_ptr<WRegionNode>> Nodes;
  /// `Rounds` nodes of each kind, the kinds interleaved.
  explicit MixedNodes(int Rounds) {
    for (int I = 0; I < Rounds; ++I)
      for (unsigned Kind = 0; Kind < WRegionNode::WRN_KIND_COUNT; ++Kind)
        Nodes.emplace_back(makeKind((Kind * 7 + I) % WRegionNode::WRN_KIND_COUNT, IR.BB));
  }
};

// The two sweeps are out of line so that an instruction count per call
// (valgrind --tool=callgrind) compares them without the set-up.

/// Reads each node's kind id 27 times, as 27 queries that only read the id.
[[gnu::noinline]] unsigned sweepKindIds(const MixedNodes &Mixed) {
  unsigned Sum = 0;
  for (const auto &W : Mixed.Nodes)
    for (unsigned P = 0; P < 27; ++P)
      Sum += W->getWRegionKindID() > P;
  return Sum;
}

/// Asks each node all 27 `canHave*` predicates.
[[gnu::noinline]] unsigned sweepPredicates(const MixedNodes &Mixed) {
  unsigned Sum = 0;
  for (const auto &W : Mixed.Nodes) {
    const WRegionNode &N = *W;
    Sum += N.canHavePrivate() + N.canHaveFirstprivate() + N.canHaveLastprivate() +
           N.canHaveShared() + N.canHaveReduction() + N.canHaveReductionTask() +
           N.canHaveReductionInscan() + N.canHaveInReduction() + N.canHaveCopyin() +
           N.canHaveLinear() + N.canHaveSchedule() + N.canHaveDistSchedule() +
           N.canHaveCollapse() + N.canHaveOrderedTripCounts() + N.canHaveLivein() +
           N.canHaveMap() + N.canHaveUseDevicePtr() + N.canHaveIsDevicePtr() +
           N.canHaveSubdevice() + N.canHaveDepend() + N.canHaveAffinity() + N.canHaveIf() +
           N.canHaveNowait() + N.canHaveCancellationPoints() + N.canHaveInclusive() +
           N.canHaveExclusive() + N.canHaveData();
  }
  return Sum;
}

// The goal is read at 1000 rounds (41 000 nodes, whose lines miss the core's
// caches). At 2 rounds (82 nodes) the lines stay in the first-level cache,
// which separates the cost of the questions from how many misses overlap.
// Times are per node visited.

void BM_WRegionKindIdSweep(benchmark::State &State) {
  MixedNodes Mixed(State.range(0));
  for (auto _ : State) {
    unsigned Sum = sweepKindIds(Mixed);
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * Mixed.Nodes.size());
}
BENCHMARK(BM_WRegionKindIdSweep)->Arg(1000)->Arg(2);

void BM_WRegionPredicateSweep(benchmark::State &State) {
  MixedNodes Mixed(State.range(0));
  for (auto _ : State) {
    unsigned Sum = sweepPredicates(Mixed);
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * Mixed.Nodes.size());
}
BENCHMARK(BM_WRegionPredicateSweep)->Arg(1000)->Arg(2);

} // namespace
