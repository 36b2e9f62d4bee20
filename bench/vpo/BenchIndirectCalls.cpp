//===- BenchIndirectCalls.cpp - Calls through variant tables, vectorised ---===//
//
// SIMD loops of VF 8 over n = 2^20 elements, JIT-compiled for the host with
// "vplan-vec": a direct call of a vector variant, the same variant called
// through one function-pointer table for every lane, and through two tables
// alternating lane by lane (A B A B …). Goals: the uniform table within 10%
// of the direct call; the alternating tables at most 2.5x the uniform one.
//
// The uniform row also runs after its call has once gone through the other
// table ("UniformAfterSecondTable"). Some processors predict an indirect
// call that has only ever had one target as fast as a direct one, and one
// that has seen a second target (or shares its predictor entry with a
// branch that has) a few cycles slower for good; which of the two the plain
// uniform row meets depends on the host's other load, not on the code. The
// second row is the slower case every time.
//
// Two hand-written vector loops bound what any code with one masked call
// per distinct table can reach on the alternating tables: they know that
// lanes 0 and 1 hold the two tables and call each once, with the masks as
// constants ("KnownTargets") or computed by comparing the lanes' tables
// with each ("KnownTargetsComputedMasks"), with no search and no branch.
//
//===----------------------------------------------------------------------===//

#include "HostJitModule.h"

#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/Support/ErrorHandling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace llvm;

namespace {

constexpr unsigned N = 1u << 20;

/// `void name(ptr a, ptr tables, ptr out)`: out[i] = f(a[i]), f called as
/// `Call`: directly, through the table `tables` (the same for every lane,
/// as a function pointer argument is), or through %tbl, the element's table
/// read from the array `tables`.
std::string loop(const char *Name, const char *Table, const char *Call) {
  std::string S = "define void @";
  S += Name;
  S += R"((ptr %a, ptr %tables, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
)";
  S += Table;
  S += Call;
  S += R"(
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, )" +
       std::to_string(N) + R"(
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  return S;
}

const char *const Variants = R"IR(
define i32 @f(i32 %x) #0 {
  %y = mul i32 %x, 3
  %z = xor i32 %y, 5
  ret i32 %z
}
define <8 x i32> @f_n8(<8 x i32> %x) #0 {
  %y = mul <8 x i32> %x, splat (i32 3)
  %z = xor <8 x i32> %y, splat (i32 5)
  ret <8 x i32> %z
}
define <8 x i32> @f_m8(<8 x i32> %x, <8 x i32> %m) #0 {
  %y = mul <8 x i32> %x, splat (i32 3)
  %z = xor <8 x i32> %y, splat (i32 5)
  ret <8 x i32> %z
}
define <8 x i32> @g_n8(<8 x i32> %x) #0 {
  %y = mul <8 x i32> %x, splat (i32 5)
  %z = xor <8 x i32> %y, splat (i32 3)
  ret <8 x i32> %z
}
define <8 x i32> @g_m8(<8 x i32> %x, <8 x i32> %m) #0 {
  %y = mul <8 x i32> %x, splat (i32 5)
  %z = xor <8 x i32> %y, splat (i32 3)
  ret <8 x i32> %z
}
@tf = constant [2 x ptr] [ptr @f_n8, ptr @f_m8]
@tg = constant [2 x ptr] [ptr @g_n8, ptr @g_m8]
define i32 @__zemyx_indirect_call_f(ptr %table, i32 %x) {
  %slot = getelementptr ptr, ptr %table, i32 1
  %fn = load ptr, ptr %slot
  %v = insertelement <8 x i32> poison, i32 %x, i32 0
  %r = call <8 x i32> %fn(<8 x i32> %v, <8 x i32> <i32 -1, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0>)
  %r0 = extractelement <8 x i32> %r, i32 0
  ret i32 %r0
}
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
attributes #0 = { noinline nounwind willreturn memory(none) }
attributes #1 = { "vector-variants"="_ZGVbN8v_f(f_n8)" }
attributes #2 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_f,_ZGVbM8v___zemyx_indirect_call_f" }
)IR";

/// `name(a, tables, out)` over the alternating tables, called as lanes 0
/// and 1 name them: once each, with the lanes' masks either constants or
/// computed from the tables.
std::string knownTargetsLoop(const char *Name, bool ComputedMasks) {
  std::string S = "define void @";
  S += Name;
  S += R"((ptr %a, ptr %tables, ptr %out) {
entry:
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %body ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load <8 x i32>, ptr %pa, align 4
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %i
  %t0 = load ptr, ptr %pt, align 8
  %pt1 = getelementptr inbounds ptr, ptr %pt, i64 1
  %t1 = load ptr, ptr %pt1, align 8
)";
  if (ComputedMasks)
    S += R"(  %all = load <8 x ptr>, ptr %pt, align 8
  %i0 = insertelement <8 x ptr> poison, ptr %t0, i64 0
  %s0 = shufflevector <8 x ptr> %i0, <8 x ptr> poison, <8 x i32> zeroinitializer
  %m0 = icmp eq <8 x ptr> %s0, %all
  %i1 = insertelement <8 x ptr> poison, ptr %t1, i64 0
  %s1 = shufflevector <8 x ptr> %i1, <8 x ptr> poison, <8 x i32> zeroinitializer
  %m1 = icmp eq <8 x ptr> %s1, %all
)";
  else
    S += R"(  %m0 = bitcast i8 85 to <8 x i1>
  %m1 = bitcast i8 170 to <8 x i1>
)";
  S += R"(  %x0 = sext <8 x i1> %m0 to <8 x i32>
  %x1 = sext <8 x i1> %m1 to <8 x i32>
  %e0 = getelementptr ptr, ptr %t0, i32 1
  %f0 = load ptr, ptr %e0, align 8
  %r0 = call <8 x i32> %f0(<8 x i32> %va, <8 x i32> %x0)
  %e1 = getelementptr ptr, ptr %t1, i32 1
  %f1 = load ptr, ptr %e1, align 8
  %r1 = call <8 x i32> %f1(<8 x i32> %va, <8 x i32> %x1)
  %k1 = select <8 x i1> %m1, <8 x i32> %r1, <8 x i32> zeroinitializer
  %r = select <8 x i1> %m0, <8 x i32> %r0, <8 x i32> %k1
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store <8 x i32> %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 8
  %c = icmp ult i64 %i.next, )" +
       std::to_string(N) + R"(
  br i1 %c, label %body, label %exit
exit:
  ret void
}
)";
  return S;
}

std::string module() {
  std::string M = Variants;
  M += loop("direct", "", "  %r = call i32 @f(i32 %va) #1");
  M += loop("uniform", "", "  %r = call i32 @__zemyx_indirect_call_f(ptr %tables, i32 %va) #2");
  M += loop("alternating",
            "  %pt = getelementptr inbounds ptr, ptr %tables, i64 %i\n"
            "  %tbl = load ptr, ptr %pt, align 8\n",
            "  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #2");
  M += knownTargetsLoop("known_targets", false);
  M += knownTargetsLoop("known_targets_computed_masks", true);
  return M;
}

using LoopFn = void(void *, void *, void *);

struct Jitted {
  vpo_test::HostJitModule C;
  Jitted()
      : C(vpo_test::compileForHost(
            module(), "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)")) {
    if (!C.Jit)
      report_fatal_error(Twine("benchmark module does not compile: ") + C.Error);
  }
};

Jitted &jitted() {
  static Jitted J;
  return J;
}

enum class Tables { None, One, Alternating, SameInEveryLane };

void run(benchmark::State &State, const char *Name, Tables Kind, bool SecondTableFirst = false) {
  Jitted &J = jitted();
  if (std::find(J.C.Vectorised.begin(), J.C.Vectorised.end(), Name) == J.C.Vectorised.end()) {
    State.SkipWithError("the loop stayed scalar");
    return;
  }
  auto *F = cantFail(J.C.Jit->lookup(Name)).toPtr<LoopFn *>();
  void *TF = cantFail(J.C.Jit->lookup("tf")).toPtr<void *>();
  void *TG = cantFail(J.C.Jit->lookup("tg")).toPtr<void *>();
  std::vector<int32_t> A(N), Out(N);
  std::vector<void *> PerLane(N);
  for (unsigned I = 0; I < N; ++I) {
    A[I] = int32_t(I * 7);
    PerLane[I] = Kind == Tables::Alternating && I % 2 ? TG : TF;
  }
  void *TablesArg = Kind == Tables::Alternating || Kind == Tables::SameInEveryLane
                        ? PerLane.data()
                        : TF;
  if (SecondTableFirst)
    F(A.data(), TG, Out.data());
  for (auto _ : State) {
    F(A.data(), TablesArg, Out.data());
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * N);
}

void BM_DirectVariantCall(benchmark::State &S) { run(S, "direct", Tables::None); }
void BM_IndirectCallUniform(benchmark::State &S) { run(S, "uniform", Tables::One); }
void BM_IndirectCallUniformAfterSecondTable(benchmark::State &S) {
  run(S, "uniform", Tables::One, /*SecondTableFirst=*/true);
}
void BM_IndirectCallAlternating(benchmark::State &S) {
  run(S, "alternating", Tables::Alternating);
}
/// Each lane's table read from memory, all the same: one call per group.
void BM_IndirectCallPerLaneSame(benchmark::State &S) {
  run(S, "alternating", Tables::SameInEveryLane);
}

/// The bounds on the alternating row: no search, no branch.
void BM_IndirectCallKnownTargets(benchmark::State &S) {
  run(S, "known_targets", Tables::Alternating);
}
void BM_IndirectCallKnownTargetsComputedMasks(benchmark::State &S) {
  run(S, "known_targets_computed_masks", Tables::Alternating);
}

} // namespace

BENCHMARK(BM_DirectVariantCall);
BENCHMARK(BM_IndirectCallUniform);
BENCHMARK(BM_IndirectCallUniformAfterSecondTable);
BENCHMARK(BM_IndirectCallAlternating);
BENCHMARK(BM_IndirectCallPerLaneSame);
BENCHMARK(BM_IndirectCallKnownTargets);
BENCHMARK(BM_IndirectCallKnownTargetsComputedMasks);
