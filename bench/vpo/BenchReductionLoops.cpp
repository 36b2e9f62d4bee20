//===- BenchReductionLoops.cpp - SIMD reduction loops, vector against scalar -===//
//
// SIMD loops with a reduction clause over n = 2^20 elements, JIT-compiled
// for the host with "vplan-vec" on (the loop vectorised at the clause's
// SIMD length) and off (the same loop left scalar). Goal: a re-associable
// float sum at least 4x faster at VF 8 than the scalar loop. The ordered
// float sum and an integer sum are shown beside it; the ordered sum keeps
// its lane-order fold after the loop but sums lane-wise in the loop.
//
//===----------------------------------------------------------------------===//

#include "HostJitModule.h"

#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/raw_ostream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace llvm;

namespace {

constexpr unsigned N = 1u << 20;

/// `void name(ptr a, ptr res)`: res[0] = reduce(res[0], a[0 .. N)).
std::string reductionLoop(const char *Name, const char *Ty, const char *Update, unsigned VF) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << Name << "(ptr %a, ptr %res) {\nentry:\n  %sp = alloca " << Ty
     << "\n  %s0 = load " << Ty << ", ptr %res\n  store " << Ty << " %s0, ptr %sp\n"
     << "  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION.ADD:TYPED\"(ptr %sp, " << Ty
     << " " << (std::string(Ty) == "i32" ? "0" : "0.0") << ", i32 1) ]\n"
     << "  br label %ph\nph:\n  %st = load " << Ty << ", ptr %sp\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]\n"
     << "  %s = phi " << Ty << " [ %st, %ph ], [ %s.next, %loop ]\n"
     << "  %p = getelementptr inbounds " << Ty << ", ptr %a, i64 %i\n"
     << "  %v = load " << Ty << ", ptr %p, align 4\n  " << Update << "\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << N << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  %s.l = phi " << Ty << " [ %s.next, %loop ]\n  store " << Ty << " %s.l, ptr %sp\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %r = load " << Ty << ", ptr %sp\n  store " << Ty << " %r, ptr %res\n  ret void\n}\n";
  return S;
}

std::string module() {
  std::string M = "declare token @llvm.directive.region.entry()\n"
                  "declare void @llvm.directive.region.exit(token)\n";
  M += reductionLoop("fsum_reassoc", "float", "%s.next = fadd reassoc float %s, %v", 8);
  M += reductionLoop("fsum_ordered", "float", "%s.next = fadd float %s, %v", 8);
  M += reductionLoop("isum", "i32", "%s.next = add i32 %s, %v", 8);
  return M;
}

using LoopFn = void(void *, void *);

/// The module JIT-compiled for the host, once with "vplan-vec" and once
/// without.
struct Jitted {
  std::unique_ptr<orc::LLJIT> Jit;

  explicit Jitted(bool Vectorise) {
    vpo_test::HostJitModule C = vpo_test::compileForHost(
        module(), Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                            : "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
    if (!C.Jit)
      report_fatal_error(Twine("benchmark module does not compile: ") + C.Error);
    Jit = std::move(C.Jit);
  }

  LoopFn *get(const char *Name) { return cantFail(Jit->lookup(Name)).toPtr<LoopFn *>(); }
};

Jitted &jitted(bool Vectorise) {
  static Jitted On(true), Off(false);
  return Vectorise ? On : Off;
}

template <typename T> void runLoop(benchmark::State &State, const char *Name, bool Vectorise) {
  LoopFn *F = jitted(Vectorise).get(Name);
  std::vector<T> A(N);
  for (unsigned I = 0; I < N; ++I)
    A[I] = T(I % 17) / T(4);
  for (auto _ : State) {
    T R = T(1);
    F(A.data(), &R);
    benchmark::DoNotOptimize(R);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * N);
}

void BM_FloatSumReassoc_Vector(benchmark::State &S) { runLoop<float>(S, "fsum_reassoc", true); }
void BM_FloatSumReassoc_Scalar(benchmark::State &S) { runLoop<float>(S, "fsum_reassoc", false); }
void BM_FloatSumOrdered_Vector(benchmark::State &S) { runLoop<float>(S, "fsum_ordered", true); }
void BM_FloatSumOrdered_Scalar(benchmark::State &S) { runLoop<float>(S, "fsum_ordered", false); }
void BM_IntSum_Vector(benchmark::State &S) { runLoop<int32_t>(S, "isum", true); }
void BM_IntSum_Scalar(benchmark::State &S) { runLoop<int32_t>(S, "isum", false); }

} // namespace

BENCHMARK(BM_FloatSumReassoc_Vector);
BENCHMARK(BM_FloatSumReassoc_Scalar);
BENCHMARK(BM_FloatSumOrdered_Vector);
BENCHMARK(BM_FloatSumOrdered_Scalar);
BENCHMARK(BM_IntSum_Vector);
BENCHMARK(BM_IntSum_Scalar);
