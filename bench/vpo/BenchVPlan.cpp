//===- BenchVPlan.cpp - Building, analysing and destroying plans ----------===//
//
// A 100-block, 10 000-instruction plan (each instruction reads its
// predecessor and one shared plan constant; every tenth block closes a loop
// of ten) is built, given its dominator and post-dominator trees and loop
// info, and destroyed; the same function is built with IRBuilder and given
// LLVM's DominatorTree, PostDominatorTree and LoopInfo. Goal: the plan takes
// at most twice LLVM's time. A third case counts the allocations of one
// unnamed two-operand instruction (goal: exactly one).
//
//===----------------------------------------------------------------------===//

#include "AllocationCounter.h"

#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Two of the benchmarks build the same control-flow graph through two APIs, so their times compare
// directly; the third measures a single instruction on its own. The graph is a chain of add blocks
// with a back edge closing each run of LoopLength blocks, plus one final block that only returns.
// Each timed iteration covers the whole life of the graph: creating blocks, filling them, setting
// terminators, computing the analyses and freeing everything. The constants here shape both graphs
// and the item counts.
constexpr unsigned NumBlocks = 100;
constexpr unsigned PerBlock = 100;
constexpr unsigned LoopLength = 10;

void BM_PlanBuildAnalyzeDestroy(benchmark::State &State) {
  LLVMContext Ctx;
  Module M("bench", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Argument CondArg(Type::getInt1Ty(Ctx), "c");
  Argument Start(I32, "x");
  for (auto _ : State) {
    VPExternalValues Ext(&M);
    VPUnlinkedInstructions Unlinked;
    auto Plan = std::make_unique<VPlanNonMasked>(Ext, Unlinked);
    VPConstant *Shared = Plan->getVPConstant(ConstantInt::get(I32, 3));
    VPValue *Cond = Ext.getVPExternalDef(&CondArg);
    VPValue *Prev = Ext.getVPExternalDef(&Start);
    // The inline capacity covers the chain and the final block, so collecting the pointers adds no
    // heap allocation to the timed work.
    SmallVector<VPBasicBlock *, NumBlocks + 1> Blocks;
    // Every block exists before any is filled, because terminators name a later block, B + 1, as a
    // successor.
    for (unsigned B = 0; B <= NumBlocks; ++B) {
      Blocks.push_back(new VPBasicBlock("", &Ctx));
      Plan->insertAtBack(Blocks.back());
    }
    VPBuilder Builder;
    for (unsigned B = 0; B != NumBlocks; ++B) {
      Builder.setInsertPoint(Blocks[B]);
      // Prev carries over from block to block, so the adds form one dependency chain. No phi is
      // needed, as each block is reached only through the earlier ones.
      for (unsigned I = 0; I != PerBlock; ++I)
        Prev = Builder.createAdd(Prev, Shared);
      // Block 9 branches back to block 0 or on to block 10, and block 99 back to 90 or on to 100,
      // which gives ten separate loops.
      if (B % LoopLength == LoopLength - 1)
        Blocks[B]->setTerminator(Blocks[B - LoopLength + 1], Blocks[B + 1], Cond);
      else
        Blocks[B]->setTerminator(Blocks[B + 1]);
    }
    Blocks[NumBlocks]->setTerminator();
    Plan->computeDT();
    Plan->computePDT();
    VPLoopInfo &LI = Plan->computeVPLoopInfo();
    benchmark::DoNotOptimize(LI.getTopLevelLoops().size());
    Plan.reset();
  }
  State.SetItemsProcessed(State.iterations() * NumBlocks * PerBlock);
}
BENCHMARK(BM_PlanBuildAnalyzeDestroy)->Unit(benchmark::kMicrosecond);

void BM_LLVMBuildAnalyzeDestroy(benchmark::State &State) {
  LLVMContext Ctx;
  Module M("bench", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  FunctionType *FTy = FunctionType::get(Type::getVoidTy(Ctx),
                                        {I32, Type::getInt1Ty(Ctx)}, false);
  Constant *Shared = ConstantInt::get(I32, 3);
  for (auto _ : State) {
    Function *F = Function::Create(FTy, GlobalValue::ExternalLinkage, "f", M);
    // Starting from an argument rather than a constant keeps IRBuilder from folding the adds, so
    // each call leaves a real instruction.
    Value *Prev = F->getArg(0);
    Value *Cond = F->getArg(1);
    SmallVector<BasicBlock *, NumBlocks + 1> Blocks;
    for (unsigned B = 0; B <= NumBlocks; ++B)
      Blocks.push_back(BasicBlock::Create(Ctx, "", F));
    IRBuilder<> Builder(Ctx);
    for (unsigned B = 0; B != NumBlocks; ++B) {
      Builder.SetInsertPoint(Blocks[B]);
      for (unsigned I = 0; I != PerBlock; ++I)
        Prev = Builder.CreateAdd(Prev, Shared);
      if (B % LoopLength == LoopLength - 1)
        Builder.CreateCondBr(Cond, Blocks[B - LoopLength + 1], Blocks[B + 1]);
      else
        Builder.CreateBr(Blocks[B + 1]);
    }
    Builder.SetInsertPoint(Blocks[NumBlocks]);
    Builder.CreateRetVoid();
    {
      // The inner scope destroys the analyses, within the timed iteration, before the function
      // they point into is erased.
      DominatorTree DT(*F);
      PostDominatorTree PDT(*F);
      LoopInfo LI(DT);
      benchmark::DoNotOptimize(LI.getTopLevelLoops().size());
    }
    // Erasing the function keeps the module from growing across iterations and frees the name "f"
    // for the next one.
    F->eraseFromParent();
  }
  State.SetItemsProcessed(State.iterations() * NumBlocks * PerBlock);
}
BENCHMARK(BM_LLVMBuildAnalyzeDestroy)->Unit(benchmark::kMicrosecond);

void BM_UnnamedInstructionAllocations(benchmark::State &State) {
  LLVMContext Ctx;
  Module M("bench", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Argument A(I32), B(I32);
  VPExternalValues Ext(&M);
  VPValue *L = Ext.getVPExternalDef(&A);
  VPValue *R = Ext.getVPExternalDef(&B);
  VPBasicBlock Block("", &Ctx);
  VPBuilder Builder(&Block);
  uint64_t Allocations = 0;
  for (auto _ : State) {
    uint64_t Before = BenchSupport::AllocationCount();
    VPInstruction *I = Builder.createAdd(L, R);
    // Assigned rather than summed, so the counter reports the last iteration alone. The erase
    // below falls outside the measured span and leaves the block empty again.
    Allocations = BenchSupport::AllocationCount() - Before;
    Block.eraseInstruction(I);
  }
  State.counters["allocations"] = static_cast<double>(Allocations);
  if (Allocations != 1)
    State.SkipWithError("an unnamed two-operand instruction took more than one "
                        "allocation");
}
BENCHMARK(BM_UnnamedInstructionAllocations);

} // namespace
