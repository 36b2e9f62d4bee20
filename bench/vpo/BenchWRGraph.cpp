//===- BenchWRGraph.cpp - Building region graphs --------------------------===//
//
// Functions of 1 000 and 10 000 blocks in a chain, a region beginning every
// ten blocks and nesting three deep (parallel > taskgroup > single, each
// with one clause item), restructured so that every directive starts its
// block. BM_WRGraphBuild builds the graph; BM_DirectiveBlockWalk is the
// floor it is held to: a depth-first block walk that scans only the blocks
// beginning with a directive call. Goals: the larger build at most 12× the
// smaller, each at most 3× the walk of its function; the counter
// "allocs_beyond_nodes_and_items" (heap allocations of one build less one
// per node and one per item) stays the same constant for both sizes.
//
//===----------------------------------------------------------------------===//

#include "AllocationCounter.h"

#include "Analysis/WRegionCollection.h"
#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegion.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A chain of `NumBlocks` blocks; in every 30, blocks 0, 10 and 20 begin a
/// parallel, taskgroup and single region, blocks 25, 27 and 29 end them.
struct ChainFunction {
  LLVMContext Ctx;
  Module M{"bench", Ctx};
  Function *F;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  unsigned Regions = 0;

  explicit ChainFunction(unsigned NumBlocks) {
    Type *Ptr = PointerType::get(Ctx, 0);
    F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), {Ptr}, false),
                         Function::ExternalLinkage, "chain", M);
    FunctionCallee Entry = M.getOrInsertFunction(DirectiveEntryName, Type::getTokenTy(Ctx));
    FunctionCallee Exit =
        M.getOrInsertFunction(DirectiveExitName, Type::getVoidTy(Ctx), Type::getTokenTy(Ctx));
    std::vector<BasicBlock *> Blocks;
    for (unsigned B = 0; B < NumBlocks; ++B)
      Blocks.push_back(BasicBlock::Create(Ctx, "", F));
    IRBuilder<> Builder(Ctx);
    Value *P = F->getArg(0);
    Value *Open[3] = {};
    const char *Begin[3] = {"DIR.OMP.PARALLEL", "DIR.OMP.TASKGROUP", "DIR.OMP.SINGLE"};
    const char *End[3] = {"DIR.OMP.END.PARALLEL", "DIR.OMP.END.TASKGROUP", "DIR.OMP.END.SINGLE"};
    const char *Clause[3] = {"QUAL.OMP.PRIVATE", "QUAL.OMP.REDUCTION.ADD", "QUAL.OMP.PRIVATE"};
    for (unsigned B = 0; B < NumBlocks; ++B) {
      Builder.SetInsertPoint(Blocks[B]);
      const unsigned InUnit = B % 30;
      const bool Complete = B - InUnit + 30 <= NumBlocks;
      if (Complete && InUnit % 10 == 0) {
        const unsigned Level = InUnit / 10;
        OperandBundleDef Bundles[] = {OperandBundleDef(Begin[Level], ArrayRef<Value *>()),
                                      OperandBundleDef(Clause[Level], ArrayRef<Value *>{P})};
        Open[Level] = Builder.CreateCall(Entry, {}, Bundles);
        ++Regions;
      } else if (Complete && (InUnit == 25 || InUnit == 27 || InUnit == 29)) {
        const unsigned Level = (29 - InUnit) / 2;
        OperandBundleDef Bundles[] = {OperandBundleDef(End[Level], ArrayRef<Value *>())};
        Builder.CreateCall(Exit, {Open[Level]}, Bundles);
      } else {
        Value *V = Builder.CreateLoad(Builder.getInt32Ty(), P);
        Builder.CreateStore(Builder.CreateAdd(V, Builder.getInt32(1)), P);
      }
      if (B + 1 < NumBlocks)
        Builder.CreateBr(Blocks[B + 1]);
      else
        Builder.CreateRetVoid();
    }
    DT = std::make_unique<DominatorTree>(*F);
    LI = std::make_unique<LoopInfo>(*DT);
  }
};

void BM_WRGraphBuild(benchmark::State &State) {
  ChainFunction Chain(State.range(0));
  WRegionCollection WRC(Chain.F, Chain.DT.get(), Chain.LI.get(), nullptr, nullptr);
  uint64_t Allocs = 0;
  for (auto _ : State) {
    const uint64_t Before = BenchSupport::AllocationCount();
    WRC.buildWRGraph(WRegionCollection::LLVMIR);
    Allocs = BenchSupport::AllocationCount() - Before;
    benchmark::DoNotOptimize(WRC.getWRGraph()->size());
  }
  // One node and one item per region.
  State.counters["allocs_beyond_nodes_and_items"] =
      static_cast<double>(Allocs) - 2.0 * Chain.Regions;
  State.counters["regions"] = Chain.Regions;
}
BENCHMARK(BM_WRGraphBuild)->Arg(1000)->Arg(10000);

void BM_DirectiveBlockWalk(benchmark::State &State) {
  ChainFunction Chain(State.range(0));
  for (auto _ : State) {
    SmallVector<BasicBlock *, 64> Work{&Chain.F->getEntryBlock()};
    SmallPtrSet<BasicBlock *, 32> Visited;
    unsigned Directives = 0;
    while (!Work.empty()) {
      BasicBlock *BB = Work.pop_back_val();
      if (!Visited.insert(BB).second)
        continue;
      if (VPOAnalysisUtils::isRegionDirective(&*BB->getFirstNonPHIIt()))
        for (Instruction &I : *BB)
          Directives += VPOAnalysisUtils::isRegionDirective(&I);
      for (BasicBlock *Succ : successors(BB->getTerminator()))
        Work.push_back(Succ);
    }
    benchmark::DoNotOptimize(Directives);
  }
}
BENCHMARK(BM_DirectiveBlockWalk)->Arg(1000)->Arg(10000);

} // namespace
