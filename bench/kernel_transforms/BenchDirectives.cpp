//===- BenchDirectives.cpp - Directive queries, clean-up and cloning ------===//
//
// Goals:
//   BM_ClassifyCalls: classifying every call of a 200,000-instruction module
//     (directive id, begin or end) <= 2x BM_ReadCallees, a walk that reads
//     each callee's name ("vs_walk");
//   BM_ClauseSpecifier: parsing the clause tags of the vocabulary allocates
//     nothing ("allocations" per tag, 0);
//   BM_VecClone: the four variants of a 2,000-instruction function <= 3x
//     four CloneFunction calls of it ("vs_clone");
//   BM_CleanupWithoutDirectives: the directive clean-up of a function
//     without directives <= 2x one walk over its instructions ("vs_walk").
//
//===----------------------------------------------------------------------===//

#include "AllocationCounter.h"

#include "Transforms/VPODirectiveCleanupPass.h"
#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"
#include "VecClone/VecCloneImpl.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Compares directive queries, clean-up and cloning with a plain baseline run on the same IR.
// buildBody generates the function for the IR benchmarks, and secondsOf times the work and its
// baseline by its own clock, independent of the library's pausing. The ratio counters divide the
// shortest time of each side over all iterations, which keeps a single disturbed iteration from
// deciding the result. The clause benchmark needs no IR and counts allocations instead.
template <class Work> double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A function of about `Instructions` instructions: arithmetic, calls of
/// ordinary functions and, when `Directives`, a directive pair every 64
/// instructions.
Function *buildBody(Module &M, unsigned Instructions, bool Directives) {
  LLVMContext &C = M.getContext();
  Type *I32 = Type::getInt32Ty(C);
  FunctionCallee Work = M.getOrInsertFunction("work", I32, I32);
  FunctionCallee Entry = M.getOrInsertFunction(DirectiveEntryName, Type::getTokenTy(C));
  FunctionCallee Exit =
      M.getOrInsertFunction(DirectiveExitName, Type::getVoidTy(C), Type::getTokenTy(C));
  Function *F = Function::Create(FunctionType::get(I32, {I32, I32}, false),
                                 GlobalValue::ExternalLinkage, "f", M);
  IRBuilder<> B(BasicBlock::Create(C, "entry", F));
  Value *Acc = F->getArg(0);
  for (unsigned I = 0; I < Instructions; I += 4) {
    if (Directives && I % 64 == 0) {
      // The token returned by the entry call is the operand of the exit call, which is what ties
      // the two into a pair. The directive itself is named by the bundle tag, and the bundles
      // carry no operands.
      CallInst *Begin = B.CreateCall(Entry, {}, {OperandBundleDef("DIR.OMP.SIMD", ArrayRef<Value *>())});
      B.CreateCall(Exit, {Begin}, {OperandBundleDef("DIR.OMP.END.SIMD", ArrayRef<Value *>())});
    }
    // Every instruction takes the previous result and the last one is returned, so the body is one
    // long dependence chain with no dead arithmetic in it.
    Acc = B.CreateAdd(Acc, F->getArg(1));
    Acc = B.CreateMul(Acc, B.getInt32(3));
    Acc = B.CreateCall(Work, {Acc});
    Acc = B.CreateXor(Acc, B.getInt32(I));
  }
  B.CreateRet(Acc);
  return F;
}

struct CallModule {
  // The context is declared before the module so that it is built first and destroyed last; a
  // module must not outlive its context.
  LLVMContext Context;
  std::unique_ptr<Module> M = std::make_unique<Module>("calls", Context);
  CallModule() { buildBody(*M, 200000, /*Directives=*/true); }
};

CallModule &callModule() {
  // Built on first use and never deleted, so both benchmarks that walk it share one module and no
  // teardown of 200,000 instructions runs at exit.
  static CallModule *Shared = new CallModule;
  return *Shared;
}

size_t classifyCalls(Function &F) {
  size_t Count = 0;
  for (Instruction &I : instructions(F)) {
    if (!isa<CallInst>(I))
      continue;
    const int Id = VPOAnalysisUtils::getDirectiveID(&I);
    // The sum has no meaning of its own; it only makes all three answers contribute to a value the
    // caller keeps.
    Count += Id + VPOAnalysisUtils::isBeginDirective(Id) + VPOAnalysisUtils::isEndDirective(Id);
  }
  return Count;
}

// Reading the callee's name is the least a classification by name has to do, which makes this walk
// the yardstick. Calls without a direct callee are skipped.
size_t readCallees(Function &F) {
  size_t Count = 0;
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I))
      if (Function *Callee = Call->getCalledFunction())
        Count += Callee->getName().size();
  return Count;
}

void BM_ClassifyCalls(benchmark::State &State) {
  Function &F = *callModule().M->getFunction("f");
  // The starting value is far above any real time, so the first iteration always replaces it.
  double Best = 1e9, BestWalk = 1e9;
  for (auto _ : State) {
    Best = std::min(Best, secondsOf([&] { benchmark::DoNotOptimize(classifyCalls(F)); }));
    // The walk is kept out of the benchmark's reported time but is still measured, since secondsOf
    // reads the clock itself.
    State.PauseTiming();
    BestWalk = std::min(BestWalk, secondsOf([&] { benchmark::DoNotOptimize(readCallees(F)); }));
    State.ResumeTiming();
  }
  State.counters["vs_walk"] = Best / BestWalk;
}
BENCHMARK(BM_ClassifyCalls)->Unit(benchmark::kMillisecond);

void BM_ReadCallees(benchmark::State &State) {
  Function &F = *callModule().M->getFunction("f");
  for (auto _ : State)
    benchmark::DoNotOptimize(readCallees(F));
}
BENCHMARK(BM_ReadCallees)->Unit(benchmark::kMillisecond);

void BM_ClauseSpecifier(benchmark::State &State) {
  const char *const Tags[] = {
      "QUAL.OMP.PRIVATE:TYPED", "QUAL.OMP.MAP.TOFROM:ALWAYS.CLOSE",
      "QUAL.OMP.INIT:TARGET.TARGETSYNC.X", "QUAL.OMP.SCHEDULE.STATIC:",
      "QUAL.OMP.PRIVATE:BYREF:TYPED", "QUAL.OMP.LINEAR.VAL:IV",
      "QUAL.OMP.NOT.A.CLAUSE:BYREF", "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR",
      "QUAL.OMP.DEFAULTMAP.TO:POINTER.AGGREGATE", "QUAL.OMP.REDUCTION.ADD:INSCAN.CMPLX"};
  // The tables are built on first use, outside the count.
  benchmark::DoNotOptimize(ClauseSpecifier(Tags[0]).getId());
  // Only the counter's growth around the inner loop is added, so allocations made by the benchmark
  // library between iterations do not count. Dividing by the tags parsed, ten per iteration, gives
  // allocations per tag.
  uint64_t Allocations = 0, Parsed = 0;
  for (auto _ : State) {
    const uint64_t Before = BenchSupport::AllocationCount();
    for (const char *Tag : Tags) {
      ClauseSpecifier Specifier(Tag);
      benchmark::DoNotOptimize(Specifier.getId() + Specifier.getIsTyped());
    }
    Allocations += BenchSupport::AllocationCount() - Before;
    Parsed += std::size(Tags);
  }
  State.counters["allocations"] = static_cast<double>(Allocations) / static_cast<double>(Parsed);
}
BENCHMARK(BM_ClauseSpecifier);

void BM_VecClone(benchmark::State &State) {
  LLVMContext Context;
  Module Base("clone", Context);
  Base.setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
  Function *F = buildBody(Base, 2000, /*Directives=*/false);
  // The attribute lists four variants, and the baseline below makes four copies to match. Changing
  // the number of variants means changing that loop too, or vs_clone compares unequal work.
  F->addFnAttr("vector-variants", "_ZGVbN4vv_f,_ZGVbN8vu_f,_ZGVbM4vv_f,_ZGVdN8vl4_f");
  double Best = 1e9, BestClone = 1e9;
  for (auto _ : State) {
    State.PauseTiming();
    // The pass changes the module it runs on, so each iteration works on a new copy and Base keeps
    // the one function it started with.
    std::unique_ptr<Module> M = CloneModule(Base);
    TargetTransformInfo TTI(M->getDataLayout());
    VecCloneImpl Impl;
    State.ResumeTiming();
    Best = std::min(Best, secondsOf([&] {
      Impl.runImpl(*M, [&TTI](Function &) -> TargetTransformInfo & { return TTI; }, nullptr,
                   LoopOptLimiter::None, nullptr);
    }));
    State.PauseTiming();
    BestClone = std::min(BestClone, secondsOf([&] {
      for (int Copy = 0; Copy < 4; ++Copy) {
        // A value map records the mapping of one clone, so each copy gets an empty one.
        ValueToValueMapTy VMap;
        benchmark::DoNotOptimize(CloneFunction(M->getFunction("f"), VMap));
      }
    }));
    State.ResumeTiming();
  }
  State.counters["vs_clone"] = Best / BestClone;
}
BENCHMARK(BM_VecClone)->Unit(benchmark::kMillisecond);

void BM_CleanupWithoutDirectives(benchmark::State &State) {
  LLVMContext Context;
  Module M("plain", Context);
  Function *F = buildBody(M, 200000, /*Directives=*/false);
  double Best = 1e9, BestWalk = 1e9;
  for (auto _ : State) {
    Best = std::min(Best, secondsOf([&] {
      // The same function serves every iteration without being rebuilt, which works because it
      // holds no directives for the clean-up to remove.
      benchmark::DoNotOptimize(VPODirectiveCleanupPass::runImpl(*F));
    }));
    State.PauseTiming();
    BestWalk = std::min(BestWalk, secondsOf([&] {
      size_t Calls = 0;
      for (Instruction &I : instructions(*F))
        Calls += isa<CallInst>(I);
      benchmark::DoNotOptimize(Calls);
    }));
    State.ResumeTiming();
  }
  State.counters["vs_walk"] = Best / BestWalk;
}
BENCHMARK(BM_CleanupWithoutDirectives)->Unit(benchmark::kMillisecond);

} // namespace
