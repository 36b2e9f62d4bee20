// Building HIR (creation, cleanup, loop formation, scalar symbases,
// parsing, memory symbases, numbering) once the regions and components are
// known:
// - over the loop-nest kernels, next to the O3 function pipeline on the
//   same kernels (construction should stay within a tenth of it);
// - over a generated 9-deep nest, and a loop of N and 2N blocks of
//   diamonds: with the size doubled the time should at most double (about
//   x2.2 with noise);
// - over a 3-deep nest of 2,000 and 4,000 body instructions: doubled, at
//   most x2.5;
// - over a loop of 1,000 references to 100 local arrays and of twice both,
//   with and without memory symbase assignment: the difference, doubled,
//   at most x2.5;
// - over 500 and 1,000 loops in a row, in one region and in one region
//   each: doubled, at most x2.2;
// - code generation ("hir-cg") alone over the 3-deep nest of 5,000 and
//   10,000 body instructions: doubled, at most x2.5.

#include "LoopOptRegistry.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/PostDominators.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>

#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// A module prepared as a -loopopt build gives it to the framework.
struct Prepared {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;

  /// Parses `File`, or `Text` when `File` is null.
  Prepared(const std::string &Text, const char *File) {
    SMDiagnostic Diag;
    M = File ? parseAssemblyFile(File, Diag, Context) : parseAssemblyString(Text, Diag, Context);
    if (!M)
      report_fatal_error(Twine("fixture: ") + Diag.getMessage());
    registerLoopOptPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    ModulePassManager MPM;
    if (Error E = PB.parsePassPipeline(MPM, "function(loop-simplify,lcssa,hir-ssa-deconstruction)"))
      report_fatal_error(std::move(E));
    MPM.run(*M, MAM);
  }

  /// Builds and drops the HIR of every function once; returns the regions.
  unsigned buildAll() {
    unsigned Regions = 0;
    for (Function &F : *M) {
      if (F.isDeclaration())
        continue;
      HIRFramework FW(F, FAM.getResult<DominatorTreeAnalysis>(F),
                      FAM.getResult<PostDominatorTreeAnalysis>(F), FAM.getResult<LoopAnalysis>(F),
                      FAM.getResult<AAManager>(F),
                      FAM.getResult<HIRRegionIdentificationAnalysis>(F),
                      FAM.getResult<HIRSCCFormationAnalysis>(F), {});
      Regions += FW.getRegions().size();
    }
    return Regions;
  }
};

std::unique_ptr<Prepared> prepareFile(const char *File) {
  return std::make_unique<Prepared>(std::string(), File);
}

std::unique_ptr<Prepared> prepareText(const std::string &Text) {
  return std::make_unique<Prepared>(Text, nullptr);
}

/// A loop whose body is `Diamonds` if-then-else diamonds: 3 blocks each.
std::string diamondLoop(int Diamonds) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @big(ptr %a, i64 %n, i64 %k) {\nentry:\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i64, ptr %a, i64 %i\n  br label %b0\n";
  for (int D = 0; D < Diamonds; ++D) {
    std::string Next;
    raw_string_ostream NS(Next);
    if (D + 1 < Diamonds)
      NS << "b" << (D + 1);
    else
      NS << "latch";
    OS << "b" << D << ":\n  %c" << D << " = icmp sgt i64 %k, " << D << "\n  br i1 %c" << D
       << ", label %t" << D << ", label %e" << D << "\nt" << D << ":\n  store i64 " << D
       << ", ptr %p\n  br label %" << Next << "\ne" << D
       << ":\n  store i64 1, ptr %p\n  br label %" << Next << "\n";
  }
  OS << "latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %done = icmp eq i64 %i.next, %n\n"
     << "  br i1 %done, label %exit, label %loop\nexit:\n  ret void\n}\n";
  return S;
}

/// A perfect nest of `Depth` counted loops storing to a[i1 + ... + iD].
std::string deepNest(int Depth) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @nest(ptr %a, i64 %n) {\nentry:\n  br label %h0\n";
  for (int D = 0; D < Depth; ++D) {
    OS << "h" << D << ":\n  %i" << D << " = phi i64 [ 0, %";
    if (D == 0)
      OS << "entry";
    else
      OS << "h" << (D - 1);
    OS << " ], [ %i" << D << ".next, %l" << D << " ]\n";
    if (D + 1 < Depth)
      OS << "  br label %h" << (D + 1) << "\n";
    else
      OS << "  br label %body\n";
  }
  OS << "body:\n  %s0 = add i64 %i0, 0\n";
  for (int D = 1; D < Depth; ++D)
    OS << "  %s" << D << " = add i64 %s" << (D - 1) << ", %i" << D << "\n";
  OS << "  %p = getelementptr inbounds i64, ptr %a, i64 %s" << (Depth - 1)
     << "\n  store i64 0, ptr %p\n  br label %l" << (Depth - 1) << "\n";
  for (int D = Depth - 1; D >= 0; --D) {
    OS << "l" << D << ":\n  %i" << D << ".next = add nuw nsw i64 %i" << D << ", 1\n  %d" << D
       << " = icmp eq i64 %i" << D << ".next, %n\n  br i1 %d" << D << ", label %";
    if (D == 0)
      OS << "exit";
    else
      OS << "l" << (D - 1);
    OS << ", label %h" << D << "\n";
  }
  OS << "exit:\n  ret void\n}\n";
  return S;
}

/// A 3-deep nest whose innermost body holds about `Insts` instructions:
/// statements a[i1 + i2 + i3 + k] = i1 + i2 + i3 + k.
std::string wideNest(int Insts) {
  std::string S = deepNest(3);
  std::string Body;
  raw_string_ostream OS(Body);
  for (int K = 0; K < Insts / 3; ++K)
    OS << "  %o" << K << " = add i64 %s2, " << K << "\n  %q" << K
       << " = getelementptr inbounds i64, ptr %a, i64 %o" << K << "\n  store i64 %o" << K
       << ", ptr %q" << K << "\n";
  const size_t At = S.find("  br label %l2");
  S.insert(At, Body);
  return S;
}

/// `Loops` counted loops one after another: one region, or with
/// `Separate` a call between each two, one region per loop.
std::string loopSequence(int Loops, bool Separate) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "declare void @g()\ndefine void @seq(ptr %a, i64 %n) {\nentry:\n  br label %h0\n";
  for (int K = 0; K < Loops; ++K) {
    OS << "h" << K << ":\n  %i" << K << " = phi i64 [ 0, %";
    if (K == 0)
      OS << "entry";
    else
      OS << "m" << (K - 1);
    OS << " ], [ %i" << K << ".next, %h" << K << " ]\n  %p" << K
       << " = getelementptr inbounds i64, ptr %a, i64 %i" << K << "\n  store i64 " << K
       << ", ptr %p" << K << "\n  %i" << K << ".next = add nuw nsw i64 %i" << K << ", 1\n  %d"
       << K << " = icmp eq i64 %i" << K << ".next, %n\n  br i1 %d" << K << ", label %";
    if (K + 1 < Loops)
      OS << "m" << K;
    else
      OS << "exit";
    OS << ", label %h" << K << "\n";
    if (K + 1 < Loops)
      OS << "m" << K << ":\n" << (Separate ? "  call void @g()\n" : "") << "  br label %h"
         << (K + 1) << "\n";
  }
  OS << "exit:\n  ret void\n}\n";
  return S;
}

void relaxRegionLimits() {
  static bool Done = false;
  if (Done)
    return;
  Done = true;
  const char *Args[] = {"bench", "-loopopt-stress-testing-mode=3", "-kelto-opt-level=3"};
  cl::ParseCommandLineOptions(3, Args);
}

void BM_BuildLoopNestKernels(benchmark::State &State) {
  auto P = prepareFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll");
  unsigned Regions = 0;
  for (auto _ : State)
    Regions = P->buildAll();
  State.counters["regions"] = Regions;
}
BENCHMARK(BM_BuildLoopNestKernels)->Unit(benchmark::kMicrosecond);

void BM_O3FunctionPipelineLoopNestKernels(benchmark::State &State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto P = prepareFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll");
    FunctionPassManager FPM =
        P->PB.buildFunctionSimplificationPipeline(OptimizationLevel::O3, ThinOrFullLTOPhase::None);
    State.ResumeTiming();
    for (Function &F : *P->M)
      if (!F.isDeclaration())
        FPM.run(F, P->FAM);
  }
}
BENCHMARK(BM_O3FunctionPipelineLoopNestKernels)->Unit(benchmark::kMicrosecond);

void BM_BuildDeepNest(benchmark::State &State) {
  relaxRegionLimits();
  auto P = prepareText(deepNest(int(State.range(0))));
  unsigned Regions = 0;
  for (auto _ : State)
    Regions = P->buildAll();
  State.counters["regions"] = Regions;
}
BENCHMARK(BM_BuildDeepNest)->Arg(4)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_BuildWideNest(benchmark::State &State) {
  relaxRegionLimits();
  auto P = prepareText(wideNest(int(State.range(0))));
  unsigned Regions = 0;
  for (auto _ : State)
    Regions = P->buildAll();
  State.counters["regions"] = Regions;
}
BENCHMARK(BM_BuildWideNest)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_BuildDiamondLoop(benchmark::State &State) {
  relaxRegionLimits();
  auto P = prepareText(diamondLoop(int(State.range(0)) / 3));
  unsigned Regions = 0;
  for (auto _ : State)
    Regions = P->buildAll();
  State.counters["regions"] = Regions;
  State.counters["blocks"] = double(State.range(0));
}
BENCHMARK(BM_BuildDiamondLoop)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// "hir-cg" alone, every region forced, over the 3-deep nest of 5,000 and
/// 10,000 body instructions: the HIR is built outside the timing, on a
/// fresh copy each time (code generation changes the function). Doubled, at
/// most x2.5. "lowered" counts the regions the pass lowered.
void BM_CodeGenWideNest(benchmark::State &State) {
  relaxRegionLimits();
  auto *Force = static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup("force-hir-cg"));
  const bool ForceBefore = Force->getValue();
  Force->setValue(true);
  const std::string Text = wideNest(int(State.range(0)));
  unsigned Lowered = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto P = prepareText(Text);
    Function &F = *P->M->getFunction("nest");
    FunctionPassManager CodeGen;
    if (Error E = P->PB.parsePassPipeline(CodeGen, "hir-cg"))
      report_fatal_error(std::move(E));
    P->FAM.getResult<HIRFrameworkAnalysis>(F);
    State.ResumeTiming();
    CodeGen.run(F, P->FAM);
    State.PauseTiming();
    Lowered = 0;
    for (const BasicBlock &BB : F)
      Lowered += BB.getName().starts_with("region.");
    P.reset();
    State.ResumeTiming();
  }
  Force->setValue(ForceBefore);
  State.counters["lowered"] = Lowered;
}
BENCHMARK(BM_CodeGenWideNest)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// A loop storing `Refs` times, round robin, to `Arrays` local arrays.
std::string manyArrays(int Refs, int Arrays) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @arrays(i64 %n) {\nentry:\n";
  for (int A = 0; A < Arrays; ++A)
    OS << "  %a" << A << " = alloca [64 x i64]\n";
  OS << "  br label %loop\nloop:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n";
  for (int R = 0; R < Refs; ++R)
    OS << "  %p" << R << " = getelementptr inbounds [64 x i64], ptr %a" << (R % Arrays)
       << ", i64 0, i64 %i\n  store i64 " << R << ", ptr %p" << R << "\n";
  OS << "  %i.next = add nuw nsw i64 %i, 1\n  %done = icmp eq i64 %i.next, 64\n"
     << "  br i1 %done, label %exit, label %loop\nexit:\n  ret void\n}\n";
  return S;
}

/// Builds with construction stopped after the parser (range 1 = 1) or
/// whole (0).
void BM_BuildManyArrayReferences(benchmark::State &State) {
  relaxRegionLimits();
  const int Refs = int(State.range(0));
  auto P = prepareText(manyArrays(Refs, Refs / 10));
  auto *Stop = static_cast<cl::opt<HIRFrameworkDebugEnum> *>(
      cl::getRegisteredOptions().lookup("hir-framework-debug"));
  Stop->setValue(State.range(1) ? HIRFrameworkDebugEnum::Parser : HIRFrameworkDebugEnum::None);
  unsigned Regions = 0;
  for (auto _ : State)
    Regions = P->buildAll();
  Stop->setValue(HIRFrameworkDebugEnum::None);
  State.counters["regions"] = Regions;
}
BENCHMARK(BM_BuildManyArrayReferences)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_BuildLoopSequence(benchmark::State &State) {
  relaxRegionLimits();
  auto P = prepareText(loopSequence(int(State.range(0)), State.range(1) != 0));
  unsigned Regions = 0;
  for (auto _ : State)
    Regions = P->buildAll();
  State.counters["regions"] = Regions;
}
BENCHMARK(BM_BuildLoopSequence)
    ->ArgNames({"loops", "separate"})
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({500, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
