// The inline advisor's heuristics on a generated module of 5,000 functions
// and 20,000 call sites, run through the inliner. BM_InlineHeuristics/<run>:
//   0  LLVM's default advisor (for scale);
//   1  the system's advisor with default options, where the gated
//      heuristics stay inert: the advisor-only time;
//   2  every gate on before link time ("dtrans-inline-heuristics",
//      "pre-lto-inline-cost", the support library and advanced level 2);
//   3  the same at link time ("lto-inline-cost").
// Goal: runs 2 and 3 take under 2x run 1.
//
// Each function takes two integers, computes on them, and calls four
// functions further down (or an external one past the end), so the inliner
// sees a deep acyclic call graph; every seventh has a loop bound by an
// argument, every eleventh a switch, every thirteenth a dynamic alloca, and
// every fiftieth is external so that the graph has many roots.

#include "IPORegistry.h"
#include "analyses/TargetSettings.h"

#include <benchmark/benchmark.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace llvm;

namespace {

constexpr unsigned Functions = 5000;
constexpr unsigned CallsPerFunction = 4;

std::string functionName(unsigned Index) {
  std::string Name = "@f";
  Name += std::to_string(Index);
  return Name;
}

std::string generatedModule() {
  std::string Text = "source_filename = \"gen.cl\"\n"
                     "target triple = \"x86_64-unknown-linux-gnu\"\n"
                     "declare i32 @ext(i32, i32)\n";
  for (unsigned F = 0; F < Functions; ++F) {
    Text += F % 50 == 0 ? "define i32 " : "define internal i32 ";
    Text += functionName(F);
    Text += "(i32 %a, i32 %b) {\nentry:\n";
    Text += "  %x = mul i32 %a, " + std::to_string(F + 3) + "\n";
    Text += "  %y = xor i32 %x, %b\n";
    std::string Value = "%y";
    if (F % 7 == 0) {
      Text += "  br label %loop\nloop:\n"
              "  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]\n"
              "  %s = phi i32 [ %y, %entry ], [ %s.next, %loop ]\n"
              "  %s.next = add i32 %s, %i\n"
              "  %i.next = add i32 %i, 1\n"
              "  %done = icmp sge i32 %i.next, %b\n"
              "  br i1 %done, label %after, label %loop\nafter:\n";
      Value = "%s.next";
    }
    if (F % 11 == 0) {
      Text += "  switch i32 " + Value + ", label %sw.end [ i32 0, label %sw.a\n"
              "    i32 1, label %sw.b i32 2, label %sw.a ]\n"
              "sw.a:\n  br label %sw.end\nsw.b:\n  br label %sw.end\nsw.end:\n"
              "  %sw = phi i32 [ " + Value + ", %";
      Text += F % 7 == 0 ? "after" : "entry";
      Text += " ], [ 1, %sw.a ], [ 2, %sw.b ]\n";
      Value = "%sw";
    }
    if (F % 13 == 0) {
      Text += "  %n = zext i32 %b to i64\n"
              "  %buf = alloca i32, i64 %n\n"
              "  store i32 " + Value + ", ptr %buf\n"
              "  %ld = load i32, ptr %buf\n";
      Value = "%ld";
    }
    for (unsigned C = 0; C < CallsPerFunction; ++C) {
      const uint64_t Step = 1 + (uint64_t(F) * 2654435761u + C * 40503u) % 61;
      const uint64_t Callee = F + Step;
      const std::string Result = "%c" + std::to_string(C);
      Text += "  " + Result + " = call i32 ";
      Text += Callee < Functions ? functionName(static_cast<unsigned>(Callee)) : std::string("@ext");
      Text += "(i32 " + Value + ", i32 " + std::to_string(C + 1) + ")\n";
      Value = Result;
    }
    Text += "  ret i32 " + Value + "\n}\n";
  }
  return Text;
}

void setOption(StringRef Name, bool Value) {
  static_cast<cl::opt<bool> *>(cl::getRegisteredOptions()[Name])->setValue(Value);
}

void configure(int Run) {
  setOption("zemyx-inline-advisor", Run != 0);
  setOption("dtrans-inline-heuristics", Run >= 2);
  setOption("pre-lto-inline-cost", Run == 2);
  setOption("lto-inline-cost", Run == 3);
}

void BM_InlineHeuristics(benchmark::State &State) {
  const int Run = static_cast<int>(State.range(0));
  const std::string Text = generatedModule();
  TargetSettings Settings;
  if (Run >= 2) {
    Settings.LibVHQAllowed = true;
    Settings.AdvancedOptLevels |= 1u << 2;
    Settings.AdvancedOptim = true;
  }
  configure(Run);
  for (auto _ : State) {
    State.PauseTiming();
    LLVMContext Context;
    SMDiagnostic Error;
    std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
    if (!M) {
      State.SkipWithError("the generated module does not parse");
      break;
    }
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    PassBuilder PB;
    registerIPOPasses(PB, nullptr, Settings);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    ModulePassManager MPM;
    if (PB.parsePassPipeline(MPM, "require<zemyx-target-settings>,inliner-wrapper")) {
      State.SkipWithError("no pipeline");
      break;
    }
    State.ResumeTiming();
    MPM.run(*M, MAM);
    State.PauseTiming();
    State.counters["functions-left"] = static_cast<double>(M->size());
    M.reset();
    State.ResumeTiming();
  }
  configure(1);
}
BENCHMARK(BM_InlineHeuristics)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
