//===- BenchDivergence.cpp - Divergence analysis on large plans ---------===//
//
// computeDA's fixpoint on generated SIMD loops of about 1 000, 10 000 and
// 100 000 plan instructions, in three forms: straight arithmetic on the
// lane, chains of diamonds on lane-dependent conditions, and chains of
// inner loops whose exits depend on the lane. Goals: the time per
// instruction at 100 000 at most 1.5x that at 1 000, and at most 3
// worklist pops per instruction on average ("pops/inst"). A bare walk of
// every instruction and its operands is timed as the floor: at 100 000 the
// plan no longer fits in the caches and every walk slows down.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

enum Form { Straight = 0, Diamonds = 1, InnerLoops = 2 };

std::string name(const char *Prefix, unsigned N) {
  return (Twine(Prefix) + Twine(N)).str();
}

/// A loop of about `Size` instructions in form `F`.
std::string simdLoop(Form F, unsigned Size) {
  std::string IR = R"(
declare i16 @llvm.vplan.laneid()
define void @f(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %x0 = sext i16 %lane to i64
)";
  std::string Prev = "loop";
  unsigned Groups = F == Straight ? Size / 4 : Size / 5;
  for (unsigned G = 0; G < Groups; ++G) {
    std::string X = name("%x", G), Next = name("%x", G + 1);
    switch (F) {
    case Straight:
      IR += "  " + name("%m", G) + " = mul i64 " + X + ", 3\n";
      IR += "  " + name("%p", G) + " = getelementptr i32, ptr %a, i64 " + name("%m", G) + "\n";
      IR += "  " + name("%v", G) + " = load i32, ptr " + name("%p", G) + "\n";
      IR += "  " + Next + " = add i64 " + X + ", 1\n";
      break;
    case Diamonds: {
      std::string T = name("t", G), M = name("m", G);
      IR += "  " + name("%c", G) + " = icmp eq i64 " + X + ", %n\n";
      IR += "  br i1 " + name("%c", G) + ", label %" + T + ", label %" + M + "\n";
      IR += T + ":\n  " + name("%y", G) + " = add i64 " + X + ", 1\n  br label %" + M + "\n";
      IR += M + ":\n  " + Next + " = phi i64 [" + name("%y", G) + ", %" + T + "], [" + X +
            ", %" + Prev + "]\n";
      Prev = M;
      break;
    }
    case InnerLoops: {
      std::string In = name("in", G), Out = name("out", G);
      IR += "  br label %" + In + "\n" + In + ":\n";
      IR += "  " + name("%j", G) + " = phi i64 [0, %" + Prev + "], [" + name("%jn", G) + ", %" +
            In + "]\n";
      IR += "  " + name("%jn", G) + " = add nuw nsw i64 " + name("%j", G) + ", 1\n";
      IR += "  " + name("%ic", G) + " = icmp ult i64 " + name("%jn", G) + ", %x0\n";
      IR += "  br i1 " + name("%ic", G) + ", label %" + In + ", label %" + Out + "\n";
      IR += Out + ":\n  " + Next + " = add i64 " + X + ", " + name("%jn", G) + "\n";
      Prev = Out;
      break;
    }
    }
  }
  IR += "  br label %latch\nlatch:\n";
  IR += R"(  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";
  return IR;
}

void BM_ComputeDA(benchmark::State &State) {
  Form F = static_cast<Form>(State.range(0));
  unsigned Size = static_cast<unsigned>(State.range(1));
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(simdLoop(F, Size), Err, Ctx);
  if (!M) {
    State.SkipWithError("fixture does not parse");
    return;
  }
  Function &Fn = *M->getFunction("f");
  DominatorTree DT(Fn);
  LoopInfo LI(DT);
  VPExternalValues Externals(M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  VPlanLoopCFGBuilder Builder(&Plan, *LI.begin(), &LI, nullptr);
  Builder.buildCFG();
  Plan.computeDT();
  Plan.computePDT();
  VPLoopInfo &PLI = Plan.computeVPLoopInfo();
  size_t Instructions = 0;
  for (VPBasicBlock &BB : Plan)
    Instructions += BB.size();

  uint64_t Pops = 0;
  for (auto _ : State) {
    DivergenceAnalysis DA(16);
    DA.compute(&Plan, *PLI.begin(), &PLI, nullptr, *Plan.getDT(), *Plan.getPDT(), false);
    Pops = DA.getNumWorklistPops();
    benchmark::DoNotOptimize(DA.getVectorShape(Plan.back().back()));
  }
  State.counters["insts"] = static_cast<double>(Instructions);
  State.counters["pops/inst"] = static_cast<double>(Pops) / Instructions;
  // Seconds per instruction; the console shows it scaled (n, u).
  State.counters["s/inst"] = benchmark::Counter(
      static_cast<double>(Instructions),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The floor of any analysis of the plan: one visit of every instruction
/// and its operands, in block order.
void BM_PlanWalk(benchmark::State &State) {
  Form F = static_cast<Form>(State.range(0));
  unsigned Size = static_cast<unsigned>(State.range(1));
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(simdLoop(F, Size), Err, Ctx);
  if (!M) {
    State.SkipWithError("fixture does not parse");
    return;
  }
  Function &Fn = *M->getFunction("f");
  DominatorTree DT(Fn);
  LoopInfo LI(DT);
  VPExternalValues Externals(M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  VPlanLoopCFGBuilder Builder(&Plan, *LI.begin(), &LI, nullptr);
  Builder.buildCFG();
  size_t Instructions = 0;
  for (VPBasicBlock &BB : Plan)
    Instructions += BB.size();
  for (auto _ : State) {
    uintptr_t Sum = 0;
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB)
        for (const VPValue *Op : I.operands())
          Sum += reinterpret_cast<uintptr_t>(Op->getType());
    benchmark::DoNotOptimize(Sum);
  }
  State.counters["s/inst"] = benchmark::Counter(
      static_cast<double>(Instructions),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PlanWalk)
    ->ArgNames({"form", "size"})
    ->ArgsProduct({{Straight, Diamonds, InnerLoops}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeDA)
    ->ArgNames({"form", "size"})
    ->ArgsProduct({{Straight, Diamonds, InnerLoops}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMicrosecond);
