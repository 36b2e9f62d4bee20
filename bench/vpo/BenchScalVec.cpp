//===- BenchScalVec.cpp - Call decisions and code forms on large plans ----===//
//
// runForVF and runSVA on generated SIMD loops of about 10 000 and 100 000
// plan instructions, one call in ten to sin(float) with the variants the
// built-in catalogue gives it (4, 8 and 16 lanes), at VF 4, 8 and 16;
// "part" 0 times both, 1 the decisions alone, 2 the analysis alone. Goal:
// the time per instruction at 100 000 at most 1.3x that at 10 000. Every
// call takes a variant at every VF ("variant calls" counts them).
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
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

std::string name(const char *Prefix, unsigned N) { return (Twine(Prefix) + Twine(N)).str(); }

/// Groups of ten instructions on the lane, one of them a call of sin. The
/// catalogue's rows for sin(float) carry the SSE class letter, which every
/// x86-64 caller may call.
std::string simdLoop(unsigned Size) {
  std::string IR = R"IR(
target triple = "x86_64-unknown-linux-gnu"
declare i16 @llvm.vplan.laneid()
declare float @_Z3sinf(float) "vector-variants"="_ZGVbN4v__Z3sinf(_Z3sinDv4_f),_ZGVbN8v__Z3sinf(_Z3sinDv8_f),_ZGVbN16v__Z3sinf(_Z3sinDv16_f)"
define void @f(ptr %a, ptr %u, i64 %n) "target-features"="+avx2" {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %x0 = sext i16 %lane to i64
)IR";
  for (unsigned G = 0, Groups = Size / 10; G < Groups; ++G) {
    std::string X = name("%x", G), S = std::to_string(G);
    IR += "  %m" + S + " = mul i64 " + X + ", 3\n";
    IR += "  %p" + S + " = getelementptr float, ptr %a, i64 %m" + S + "\n";
    IR += "  %v" + S + " = load float, ptr %p" + S + "\n";
    IR += "  %q" + S + " = getelementptr float, ptr %a, i64 " + X + "\n";
    IR += "  %w" + S + " = load float, ptr %q" + S + "\n";
    IR += "  %c" + S + " = call float @_Z3sinf(float %v" + S + ")\n";
    IR += "  %s" + S + " = fadd float %c" + S + ", %w" + S + "\n";
    IR += "  store float %s" + S + ", ptr %q" + S + "\n";
    IR += "  %k" + S + " = load float, ptr %u\n";
    IR += "  " + name("%x", G + 1) + " = add i64 " + X + ", 1\n";
  }
  IR += R"(  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";
  return IR;
}

enum Part { Both = 0, DecisionsOnly = 1, SVAOnly = 2 };

void BM_CallDecisionsAndSVA(benchmark::State &State) {
  Part What = static_cast<Part>(State.range(2));
  unsigned VF = static_cast<unsigned>(State.range(0));
  unsigned Size = static_cast<unsigned>(State.range(1));
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(simdLoop(Size), Err, Ctx);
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
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
  Plan.computeDA();
  size_t Instructions = 0;
  for (VPBasicBlock &BB : Plan)
    Instructions += BB.size();

  CallVecDecisions(Plan).runForVF(VF, nullptr, nullptr);
  Plan.runSVA(VF);
  unsigned Calls = 0, Variants = 0;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPCallInstruction>(&I)) {
        ++Calls;
        Variants += C->getVectorizationScenario() == VPCallInstruction::VectorVariant;
      }
  // A serialised call takes another road through both analyses.
  if (Variants != Calls) {
    State.SkipWithError("a call takes no vector variant");
    return;
  }
  for (auto _ : State) {
    if (What != SVAOnly)
      benchmark::DoNotOptimize(CallVecDecisions(Plan).runForVF(VF, nullptr, nullptr));
    if (What != DecisionsOnly) {
      Plan.runSVA(VF);
      benchmark::DoNotOptimize(Plan.getVPlanSVA()->instNeedsVectorCode(&Plan.back().back()));
    }
  }
  State.counters["insts"] = static_cast<double>(Instructions);
  State.counters["variant calls"] = Variants;
  State.counters["s/inst"] = benchmark::Counter(
      static_cast<double>(Instructions),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_CallDecisionsAndSVA)
    ->ArgNames({"vf", "size", "part"})
    ->ArgsProduct({{4, 8, 16}, {10000, 100000}, {Both, DecisionsOnly, SVAOnly}})
    ->Unit(benchmark::kMillisecond);
