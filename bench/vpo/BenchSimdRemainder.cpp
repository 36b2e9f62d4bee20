//===- BenchSimdRemainder.cpp - Explicit SIMD loops with a scalar remainder ===//
//
// saxpy in an explicit SIMD loop of 8 lanes and a run-time count,
// JIT-compiled for the host with "vplan-vec" (vector loop, then the source
// loop as scalar remainder) and without it (the loop stays scalar). Goals
// (AVX2 hosts): BM_SimdSaxpy/vector/1000 at least 4x faster than
// BM_SimdSaxpy/scalar/1000; BM_SimdSaxpy/vector/1003 within 10% of
// BM_SimdSaxpy/vector/1000 (the remainder is cheap).
//
// BM_SimdSaxpyRemainder compares the remainders of the vector loop at
// n = 1003 (three iterations after the vector loop), the non-masked vector
// remainder off in all: the scalar remainder (masked variants off), the
// masked remainder as selection takes it with any gain (behind its
// run-time check, which leaves remainders below its threshold to the
// scalar loop), and the masked remainder without that check. Goal: the
// masked remainder not slower than the scalar one. The "masked" counter
// is 1 when the code holds a masked remainder loop. Each runs planned for
// the 256-bit tier (tier 3) and for the 512-bit one (tier 4: AVX-512
// features, 512-bit vectors preferred, the lane masks in mask registers);
// tier 4 is skipped on hosts without AVX-512.
//
// BM_SimdSumMaskedRemainder times an integer sum in the same loop form with
// the masked remainder as the last loop (pragma-forced), the reduction
// optimizer on and off: on, the main loop's accumulator crosses into the
// masked loop and one reduction follows both; off, each loop reduces its
// own. The "reduces" counter is the number of vector reductions the code
// holds.
//
// BM_SimdPrivateSaxpy times saxpy whose sum passes through a last private
// in memory (stored, read back, its last value left in y[n]), vectorised
// and not: the vector loop keeps a private copy per lane and the source
// loop, as the scalar remainder, writes the original. Goals as for
// BM_SimdSaxpy. The "vectorised" counter is 1 when the code holds a vector
// loop.
//
//===----------------------------------------------------------------------===//

#include "HostJitModule.h"
#include "OptionOverride.h"
#include "SimdSaxpy.h"

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/TargetParser/Host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace llvm;

namespace {

const char *const Saxpy = vpo_test::SimdSaxpyIR;

using vpo_test::SaxpyFn;

/// The fixture compiled for the host, with "vplan-vec" when `Vectorise`;
/// null after reporting the reason through `State`. `Inspect` sees the
/// module before it is JIT-compiled.
std::unique_ptr<orc::LLJIT> compile(bool Vectorise, benchmark::State &State,
                                    function_ref<void(const Module &)> Inspect = {},
                                    const char *Source = Saxpy,
                                    StringRef PlanFeatures = {}) {
  const char *Pipeline =
      Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup,"
                  "instcombine,simplifycfg)"
                : "function(vpo-cfg-restructuring,vpo-directive-cleanup,instcombine,"
                  "simplifycfg)";
  vpo_test::HostJitModule C =
      vpo_test::compileForHost(Source, Pipeline, {}, Inspect, {}, PlanFeatures);
  if (!C.Jit)
    State.SkipWithError(C.Error.c_str());
  return std::move(C.Jit);
}

using vpo_test::OptionOverride;

/// Whether a loop of `M` other than "vector.body" leaves through its latch
/// on an all-zero test of a lane mask: a masked remainder.
bool hasMaskedRemainder(const Module &M) {
  for (const Function &F : M) {
    if (F.isDeclaration())
      continue;
    DominatorTree DT(const_cast<Function &>(F));
    LoopInfo LI(DT);
    for (const Loop *L : LI.getLoopsInPreorder()) {
      const BasicBlock *Latch = L->getLoopLatch();
      auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
      auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
      auto *Cast = Cmp ? dyn_cast<BitCastInst>(Cmp->getOperand(0)) : nullptr;
      if (Cast && Cast->getSrcTy()->isVectorTy() && L->getHeader()->getName() != "vector.body")
        return true;
    }
  }
  return false;
}

/// Times the JIT's "saxpy" over `N` elements of arrays of `Size` (at least
/// `N`); false (the state skipped with an error) when the module has none.
bool timeSaxpy(benchmark::State &State, orc::LLJIT &Jit, int32_t N, int32_t Size = 0) {
  Expected<orc::ExecutorAddr> Addr = Jit.lookup("saxpy");
  if (!Addr) {
    consumeError(Addr.takeError());
    State.SkipWithError("no saxpy");
    return false;
  }
  auto *Fn = Addr->toPtr<SaxpyFn *>();
  const size_t Elements = size_t(std::max(N, Size));
  std::vector<float> X(Elements, 1.5f), Y(Elements, 0.25f);
  for (auto _ : State) {
    Fn(X.data(), Y.data(), 0.5f, N);
    benchmark::DoNotOptimize(Y.data());
    benchmark::ClobberMemory();
  }
  return true;
}

void BM_SimdSaxpy(benchmark::State &State) {
  const bool Vectorise = State.range(0) != 0;
  const auto N = static_cast<int32_t>(State.range(1));
  std::unique_ptr<orc::LLJIT> Jit = compile(Vectorise, State);
  if (!Jit)
    return;
  if (!timeSaxpy(State, *Jit, N))
    return;
  State.counters["elements"] = N;
}
BENCHMARK(BM_SimdSaxpy)
    ->ArgNames({"vector", "n"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Args({0, 1003})
    ->Args({1, 1003})
    ->Unit(benchmark::kNanosecond);

/// saxpy through a last private `t`: y[i] = t = a * x[i] + y[i]; y[n] = t
/// after the loop.
const char *const PrivateSaxpy = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @saxpy(ptr noalias %x, ptr noalias %y, float %a, i32 %n) {
entry:
  %t = alloca float, align 4
  store float 0.0, ptr %t
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %t, float 0.0, i32 1) ]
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
  store float %s, ptr %t, align 4
  %r = load float, ptr %t, align 4
  store float %r, ptr %py, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  %last = load float, ptr %t, align 4
  %ne = sext i32 %n to i64
  %pn = getelementptr inbounds float, ptr %y, i64 %ne
  store float %last, ptr %pn, align 4
  ret void
}
)";

/// Arguments: vectorised (0, 1) and n. y holds n + 1 elements.
void BM_SimdPrivateSaxpy(benchmark::State &State) {
  const bool Vectorise = State.range(0) != 0;
  const auto N = static_cast<int32_t>(State.range(1));
  bool Vectorised = false;
  std::unique_ptr<orc::LLJIT> Jit = compile(
      Vectorise, State,
      [&](const Module &M) {
        for (const Function &F : M)
          for (const BasicBlock &BB : F)
            for (const Instruction &I : BB)
              Vectorised |= I.getType()->isVectorTy();
      },
      PrivateSaxpy);
  if (!Jit)
    return;
  // One element past the count for the private's last value.
  if (!timeSaxpy(State, *Jit, N, N + 1))
    return;
  State.counters["vectorised"] = Vectorised;
}
BENCHMARK(BM_SimdPrivateSaxpy)
    ->ArgNames({"vector", "n"})
    ->ArgsProduct({{0, 1}, {1000, 1003}})
    ->Unit(benchmark::kNanosecond);

/// Arguments: the tier (3 or 4), the remainder (0 scalar, 1 masked behind
/// its check, 2 masked without it) and n.
void BM_SimdSaxpyRemainder(benchmark::State &State) {
  const bool Tier4 = State.range(0) == 4;
  const int64_t Kind = State.range(1);
  const auto N = static_cast<int32_t>(State.range(2));
  if (Tier4 && !sys::getHostCPUFeatures().lookup("avx512f")) {
    State.SkipWithError("skipped: the host has no AVX-512");
    return;
  }
  bool Masked = false;
  std::unique_ptr<orc::LLJIT> Jit;
  {
    OptionOverride<bool, true> NonMasked("vplan-enable-non-masked-vectorized-remainder", false);
    OptionOverride<bool> Variants("vplan-enable-masked-variant", Kind != 0);
    OptionOverride<int> Gain("vplan-masked-remainder-gain-threshold", 0);
    OptionOverride<int> GainHigh("vplan-masked-remainder-gain-threshold-high-vf-uf", 0);
    OptionOverride<bool> Check("vplan-enable-masked-rem-tc-runtime-check", Kind != 2);
    if (!NonMasked.found() || !Variants.found() || !Gain.found() || !GainHigh.found() ||
        !Check.found()) {
      State.SkipWithError("an option is not registered");
      return;
    }
    Jit = compile(
        true, State, [&](const Module &M) { Masked = hasMaskedRemainder(M); }, Saxpy,
        Tier4 ? "+avx512f,+avx512vl,+avx512bw,+avx512dq" : "");
  }
  if (!Jit)
    return;
  if (!timeSaxpy(State, *Jit, N))
    return;
  State.counters["masked"] = Masked;
}
// Remainders of 1, 3, 5 and 7 iterations: where the masked iteration
// starts to pay against the scalar ones on the host.
BENCHMARK(BM_SimdSaxpyRemainder)
    ->ArgNames({"tier", "remainder", "n"})
    ->ArgsProduct({{3, 4}, {0, 1, 2}, {1001, 1003, 1005, 1007}})
    ->Unit(benchmark::kNanosecond);

/// `int32_t sum(ptr a, i32 n)`: the sum of a[0..n), in a SIMD loop
/// of 8 lanes whose remainder the pragmas ask to be a masked loop.
const char *const SimdSum = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define i32 @sum(ptr noalias %a, i32 %n) {
entry:
  %sp = alloca i32
  store i32 0, ptr %sp
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %ie = sext i32 %i to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  ret i32 %r
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 8}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
)";

/// Arguments: the reduction optimizer (0 off, 1 on) and n.
void BM_SimdSumMaskedRemainder(benchmark::State &State) {
  const bool Optimise = State.range(0) != 0;
  const auto N = static_cast<int32_t>(State.range(1));
  bool Masked = false;
  unsigned Reduces = 0;
  std::unique_ptr<orc::LLJIT> Jit;
  {
    OptionOverride<bool> Opt("vplan-enable-reduction-optimization", Optimise);
    if (!Opt.found()) {
      State.SkipWithError("an option is not registered");
      return;
    }
    Jit = compile(
        true, State,
        [&](const Module &M) {
          Masked = hasMaskedRemainder(M);
          for (const Function &F : M)
            for (const BasicBlock &BB : F)
              for (const Instruction &I : BB)
                if (auto *Call = dyn_cast<CallInst>(&I);
                    Call && Call->getCalledFunction() &&
                    Call->getCalledFunction()->getName().starts_with("llvm.vector.reduce."))
                  ++Reduces;
        },
        SimdSum);
  }
  if (!Jit)
    return;
  Expected<orc::ExecutorAddr> Addr = Jit->lookup("sum");
  if (!Addr) {
    consumeError(Addr.takeError());
    State.SkipWithError("no sum");
    return;
  }
  auto *Fn = Addr->toPtr<int32_t(const int32_t *, int32_t)>();
  std::vector<int32_t> A(size_t(N), 3);
  for (auto _ : State) {
    int32_t R = Fn(A.data(), N);
    benchmark::DoNotOptimize(R);
  }
  State.counters["masked"] = Masked;
  State.counters["reduces"] = Reduces;
}
// Short counts, where the reduction after each loop weighs most, and the
// saxpy counts.
BENCHMARK(BM_SimdSumMaskedRemainder)
    ->ArgNames({"optimizer", "n"})
    ->ArgsProduct({{0, 1}, {5, 13, 29, 1003, 1007}})
    ->Unit(benchmark::kNanosecond);

} // namespace
