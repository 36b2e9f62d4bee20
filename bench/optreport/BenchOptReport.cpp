// A remark written at verbosity none, the default: the thunk reads the
// option and returns, building no metadata. Goal: 10^7 calls of
// addRemark(level, id, "s", 3) on a loop's thunk make no heap allocation
// ("allocations" counter) and take at most twice the time of a loop that
// only reads the verbosity.

#include "AllocationCounter.h"

#include "OptReportBuilder.h"
#include "OptReportOptions.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>

#include <memory>

using namespace llvm;

namespace {

constexpr int64_t Calls = 10000000;

struct LoopFixture {
  LoopFixture() {
    SMDiagnostic Error;
    M = parseAssemblyString(R"(
define void @f(ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  store i64 %i, ptr %p
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)",
                            Error, Context);
    if (!M)
      return;
    DT.recalculate(*M->getFunction("f"));
    LI.analyze(DT);
  }
  Loop *loop() { return LI.empty() ? nullptr : *LI.begin(); }

  LLVMContext Context;
  std::unique_ptr<Module> M;
  DominatorTree DT;
  LoopInfo LI;
};

void BM_AddRemarkAtVerbosityNone(benchmark::State &State) {
  LoopFixture Fixture;
  Loop *L = Fixture.loop();
  if (!L || OptReportOptions::getVerbosity() != OptReportVerbosity::None) {
    State.SkipWithError("no loop, or the report is on");
    return;
  }
  const OptReportBuilder Builder(Fixture.Context, OptReportPhase::Vec);
  const uint64_t Before = BenchSupport::AllocationCount();
  for (auto _ : State)
    Builder(*L, Fixture.LI).addRemark(OptReportVerbosity::Low, OptRemarkID::Remark15305, "s", 3);
  State.counters["allocations"] =
      static_cast<double>(BenchSupport::AllocationCount() - Before);
  if (OptReportTraits<Loop>::getOptReport({*L, Fixture.LI}))
    State.SkipWithError("a remark was written at verbosity none");
}
BENCHMARK(BM_AddRemarkAtVerbosityNone)->Iterations(Calls);

void BM_ReadVerbosityOnly(benchmark::State &State) {
  for (auto _ : State)
    benchmark::DoNotOptimize(OptReportOptions::getVerbosity());
}
BENCHMARK(BM_ReadVerbosityOnly)->Iterations(Calls);

} // namespace
