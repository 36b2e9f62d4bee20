//===- BenchSimdRemainder.cpp - Explicit SIMD loops with a scalar remainder ===//
//
// saxpy in an explicit SIMD loop of 8 lanes and a run-time count,
// JIT-compiled for the host with "vplan-vec" (vector loop, then the source
// loop as scalar remainder) and without it (the loop stays scalar). Goals
// (AVX2 hosts): BM_SimdSaxpy/vector/1000 at least 4x faster than
// BM_SimdSaxpy/scalar/1000; BM_SimdSaxpy/vector/1003 within 10% of
// BM_SimdSaxpy/vector/1000 (the remainder is cheap).
//
//===----------------------------------------------------------------------===//

#include "HostJitModule.h"

#include "llvm/ExecutionEngine/Orc/LLJIT.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace llvm;

namespace {

const char *const Saxpy = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @saxpy(ptr noalias %x, ptr noalias %y, float %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %px = getelementptr inbounds float, ptr %x, i64 %ie
  %vx = load float, ptr %px, align 4
  %py = getelementptr inbounds float, ptr %y, i64 %ie
  %vy = load float, ptr %py, align 4
  %m = fmul float %a, %vx
  %s = fadd float %m, %vy
  store float %s, ptr %py, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

using SaxpyFn = void(float *, float *, float, int32_t);

/// The fixture compiled for the host, with "vplan-vec" when `Vectorise`;
/// null after reporting the reason through `State`.
std::unique_ptr<orc::LLJIT> compile(bool Vectorise, benchmark::State &State) {
  const char *Pipeline =
      Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup,"
                  "instcombine,simplifycfg)"
                : "function(vpo-cfg-restructuring,vpo-directive-cleanup,instcombine,"
                  "simplifycfg)";
  vpo_test::HostJitModule C = vpo_test::compileForHost(Saxpy, Pipeline);
  if (!C.Jit)
    State.SkipWithError(C.Error.c_str());
  return std::move(C.Jit);
}

void BM_SimdSaxpy(benchmark::State &State) {
  const bool Vectorise = State.range(0) != 0;
  const auto N = static_cast<int32_t>(State.range(1));
  std::unique_ptr<orc::LLJIT> Jit = compile(Vectorise, State);
  if (!Jit)
    return;
  Expected<orc::ExecutorAddr> Addr = Jit->lookup("saxpy");
  if (!Addr) {
    consumeError(Addr.takeError());
    State.SkipWithError("no saxpy");
    return;
  }
  auto *Fn = Addr->toPtr<SaxpyFn *>();
  std::vector<float> X(size_t(N), 1.5f), Y(size_t(N), 0.25f);
  for (auto _ : State) {
    Fn(X.data(), Y.data(), 0.5f, N);
    benchmark::DoNotOptimize(Y.data());
    benchmark::ClobberMemory();
  }
  State.counters["elements"] = N;
}
BENCHMARK(BM_SimdSaxpy)
    ->ArgNames({"vector", "n"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({0, 1003})
    ->Args({1, 1003})
    ->Unit(benchmark::kNanosecond);

} // namespace
