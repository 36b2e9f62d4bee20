//===- BenchReductionLoops.cpp - SIMD reduction loops, vector against scalar -===//
//
// SIMD loops with a reduction clause over n = 2^20 elements, JIT-compiled
// for the host with "vplan-vec" on (the loop vectorised at the clause's
// SIMD length) and off (the same loop left scalar). Goal: a re-associable
// float sum at least 4x faster at VF 8 than the scalar loop. The ordered
// float sum and an integer sum are shown beside it; the ordered sum keeps
// its lane-order fold after the loop but sums lane-wise in the loop.
//
// The unrolled rows sum n = 2^14 floats (in the second-level cache, where
// the add's latency and not memory bounds the loop): the re-associable sum
// at the unroll factor the cost model chooses, with one partial sum per
// copy of the body, against the same loop held at UF 1 by its unroll
// count, and at UF 4 forced. Goal: UF 4 partial sums at least 1.5x the
// UF 1 loop. The "UF" counter is the number of partial sums the code has.
// A loop that keeps the latest positive element as a conditional last
// private, once in registers and once in the clause's memory, against the
// same loop without it (goal: within 10%, both vectorised at VF 8), also
// after the scalar cleanup, which keeps the clause's memory in registers.
// An inclusive add scan at VF 8 (b[i] = the sum of a[0 .. i]) against the
// scalar loop (goal: at least 2x), as the vectoriser leaves them and after
// the scalar cleanup that follows it in a kernel build, which keeps the
// scan's private copy in registers.
//
//===----------------------------------------------------------------------===//

#include "HostJitModule.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/raw_ostream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace llvm;

namespace {

constexpr unsigned N = 1u << 20;
constexpr unsigned NSmall = 1u << 14;

/// `void name(ptr a, ptr res)`: res[0] = reduce(res[0], a[0 .. N)).
std::string reductionLoop(const char *Name, const char *Ty, const char *Update, unsigned VF,
                          unsigned TC = N, unsigned UnrollCount = 0) {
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
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << TC << "\n"
     << "  br i1 %c, label %loop, label %exit";
  if (UnrollCount)
    OS << ", !llvm.loop !" << 10 + 2 * UnrollCount;
  OS << "\nexit:\n"
     << "  %s.l = phi " << Ty << " [ %s.next, %loop ]\n  store " << Ty << " %s.l, ptr %sp\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %r = load " << Ty << ", ptr %sp\n  store " << Ty << " %r, ptr %res\n  ret void\n}\n";
  if (UnrollCount)
    OS << "!" << 10 + 2 * UnrollCount << " = distinct !{!" << 10 + 2 * UnrollCount << ", !"
       << 11 + 2 * UnrollCount << "}\n!" << 11 + 2 * UnrollCount
       << " = !{!\"llvm.loop.unroll.count\", i32 " << UnrollCount << "}\n";
  return S;
}

/// `void name(ptr a, ptr res)`: b[i] = 3 a[i] into a + N, and, with
/// `Keep`, res[0] = the last positive a[i] (`InMemory`: the clause's
/// variable stored to under a branch; otherwise a select in registers).
std::string conditionalLastLoop(const char *Name, bool Keep, bool InMemory) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << Name << "(ptr %a, ptr %res) {\nentry:\n  %x = alloca i32, align 4\n"
     << "  %x0 = load i32, ptr %res\n  store i32 %x0, ptr %x\n"
     << "  %b = getelementptr inbounds i32, ptr %a, i64 " << N << "\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 8)"
     << (Keep ? ", \"QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED\"(ptr %x, i32 0, i32 1)" : "")
     << " ]\n  br label %ph\nph:\n  %x.st = load i32, ptr %x\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]\n";
  if (Keep && !InMemory)
    OS << "  %xv = phi i32 [ %x.st, %ph ], [ %x.next, %latch ]\n";
  OS << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n  %v = load i32, ptr %p, align 4\n"
     << "  %w = mul i32 %v, 3\n  %q = getelementptr inbounds i32, ptr %b, i64 %i\n"
     << "  store i32 %w, ptr %q, align 4\n  %pos = icmp sgt i32 %v, 0\n";
  if (Keep && InMemory)
    OS << "  br i1 %pos, label %then, label %latch\nthen:\n  store i32 %v, ptr %x, align 4\n"
       << "  br label %latch\n";
  else if (Keep)
    OS << "  %x.next = select i1 %pos, i32 %v, i32 %xv\n  br label %latch\n";
  else
    OS << "  br label %latch\n";
  OS << "latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << N << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n";
  if (Keep && !InMemory)
    OS << "  %x.l = phi i32 [ %x.next, %latch ]\n  store i32 %x.l, ptr %x\n";
  OS << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %r = load i32, ptr %x\n  store i32 %r, ptr %res\n  ret void\n}\n";
  return S;
}

/// `void name(ptr a, ptr res)`: b[i] = res[0] + a[0] + ... + a[i] into
/// a + N under an inclusive scan clause; res[0] = the total.
std::string inclusiveScanLoop(const char *Name) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << Name << "(ptr %a, ptr %res) {\nentry:\n  %r = alloca i32, align 4\n"
     << "  %r0 = load i32, ptr %res\n  store i32 %r0, ptr %r\n"
     << "  %b = getelementptr inbounds i32, ptr %a, i64 " << N << "\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 8), "
     << "\"QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED\"(ptr %r, i32 0, i32 1, i64 1) ]\n"
     << "  br label %loop\nloop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n  %v = load i32, ptr %p, align 4\n"
     << "  %rv = load i32, ptr %r\n  %rn = add i32 %rv, %v\n  store i32 %rn, ptr %r\n"
     << "  br label %scan\nscan:\n"
     << "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), "
     << "\"QUAL.OMP.INCLUSIVE\"(ptr %r, i64 1) ]\n  br label %scan.end\nscan.end:\n"
     << "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n"
     << "  %q = getelementptr inbounds i32, ptr %b, i64 %i\n  %o = load i32, ptr %r\n"
     << "  store i32 %o, ptr %q, align 4\n  br label %latch\n"
     << "latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << N << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %rf = load i32, ptr %r\n  store i32 %rf, ptr %res\n  ret void\n}\n";
  return S;
}

std::string module() {
  std::string M = "declare token @llvm.directive.region.entry()\n"
                  "declare void @llvm.directive.region.exit(token)\n";
  M += reductionLoop("fsum_reassoc", "float", "%s.next = fadd reassoc float %s, %v", 8);
  M += reductionLoop("fsum_ordered", "float", "%s.next = fadd float %s, %v", 8);
  M += reductionLoop("isum", "i32", "%s.next = add i32 %s, %v", 8);
  M += reductionLoop("fsum_model_uf", "float", "%s.next = fadd reassoc float %s, %v", 8, NSmall);
  M += reductionLoop("fsum_uf1", "float", "%s.next = fadd reassoc float %s, %v", 8, NSmall, 1);
  M += reductionLoop("fsum_uf4", "float", "%s.next = fadd reassoc float %s, %v", 8, NSmall, 4);
  M += conditionalLastLoop("cond_last_register", true, false);
  M += conditionalLastLoop("cond_last_memory", true, true);
  M += conditionalLastLoop("cond_last_none", false, false);
  M += inclusiveScanLoop("scan_incl");
  return M;
}

using LoopFn = void(void *, void *);

/// Whether `I` is a PHI of the vector loop's header holding a vector of
/// other than 64-bit integers: an accumulator of a reduction, where the
/// index's vector is of i64.
bool isAccumulatorPhi(const Instruction &I) {
  auto *VT = dyn_cast<VectorType>(I.getType());
  return isa<PHINode>(I) && VT && !VT->getElementType()->isIntegerTy(64) &&
         I.getParent()->getName() == "vector.body";
}


/// The module JIT-compiled for the host, once with "vplan-vec" and once
/// without.
struct Jitted {
  std::unique_ptr<orc::LLJIT> Jit;
  /// Per function, its reduction accumulators in the vector loop: one per
  /// partial sum.
  StringMap<unsigned> Accumulators;
  std::vector<std::string> Vectorised;

  /// `Cleanup`: the scalar passes that follow the vectoriser in a kernel
  /// build (SROA, instcombine) run after it, on both builds.
  explicit Jitted(bool Vectorise, bool Cleanup = false) {
    std::string Pipeline = Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup"
                                     : "function(vpo-cfg-restructuring,vpo-directive-cleanup";
    Pipeline += Cleanup ? ",sroa,instcombine)" : ")";
    vpo_test::HostJitModule C = vpo_test::compileForHost(
        module(), Pipeline,
        {}, [&](const Module &M) {
          for (const Function &F : M)
            Accumulators[F.getName()] = count_if(instructions(F), [](const Instruction &I) {
              return isAccumulatorPhi(I);
            });
        });
    if (!C.Jit)
      report_fatal_error(Twine("benchmark module does not compile: ") + C.Error);
    Jit = std::move(C.Jit);
    Vectorised = std::move(C.Vectorised);
  }

  LoopFn *get(const char *Name) { return cantFail(Jit->lookup(Name)).toPtr<LoopFn *>(); }
};

Jitted &jitted(bool Vectorise) {
  static Jitted On(true), Off(false);
  return Vectorise ? On : Off;
}

Jitted &jittedWithCleanup(bool Vectorise) {
  static Jitted On(true, true), Off(false, true);
  return Vectorise ? On : Off;
}

template <typename T>
void runLoop(benchmark::State &State, const char *Name, bool Vectorise, unsigned Count = N) {
  LoopFn *F = jitted(Vectorise).get(Name);
  std::vector<T> A(Count);
  for (unsigned I = 0; I < Count; ++I)
    A[I] = T(I % 17) / T(4);
  for (auto _ : State) {
    T R = T(1);
    F(A.data(), &R);
    benchmark::DoNotOptimize(R);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * Count);
  State.counters["UF"] = jitted(Vectorise).Accumulators.lookup(Name);
}

void BM_FloatSumReassoc_Vector(benchmark::State &S) { runLoop<float>(S, "fsum_reassoc", true); }
void BM_FloatSumReassoc_Scalar(benchmark::State &S) { runLoop<float>(S, "fsum_reassoc", false); }
void BM_FloatSumOrdered_Vector(benchmark::State &S) { runLoop<float>(S, "fsum_ordered", true); }
void BM_FloatSumOrdered_Scalar(benchmark::State &S) { runLoop<float>(S, "fsum_ordered", false); }
/// The conditional last private loops read a and write b = a + N.
void runConditionalLast(benchmark::State &State, const char *Name, bool Cleanup = false) {
  Jitted &J = Cleanup ? jittedWithCleanup(true) : jitted(true);
  if (std::find(J.Vectorised.begin(), J.Vectorised.end(), Name) == J.Vectorised.end()) {
    State.SkipWithError("the loop stayed scalar");
    return;
  }
  LoopFn *F = J.get(Name);
  std::vector<int32_t> A(2 * N);
  for (unsigned I = 0; I < N; ++I)
    A[I] = int32_t(I % 7) - 4;
  for (auto _ : State) {
    int32_t R = -1;
    F(A.data(), &R);
    benchmark::DoNotOptimize(R);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * N);
}

void BM_CondLastPrivateRegister_Vector(benchmark::State &S) {
  runConditionalLast(S, "cond_last_register");
}
void BM_CondLastPrivateMemory_Vector(benchmark::State &S) {
  runConditionalLast(S, "cond_last_memory");
}
void BM_CondLastPrivateNone_Vector(benchmark::State &S) { runConditionalLast(S, "cond_last_none"); }
void BM_CondLastPrivateRegisterCleanedUp_Vector(benchmark::State &S) {
  runConditionalLast(S, "cond_last_register", true);
}
void BM_CondLastPrivateMemoryCleanedUp_Vector(benchmark::State &S) {
  runConditionalLast(S, "cond_last_memory", true);
}
void BM_CondLastPrivateNoneCleanedUp_Vector(benchmark::State &S) {
  runConditionalLast(S, "cond_last_none", true);
}
/// The scan reads a and writes b = a + N; the vector row must be
/// vectorised.
void runScan(benchmark::State &State, bool Vectorise, bool Cleanup) {
  Jitted &J = Cleanup ? jittedWithCleanup(Vectorise) : jitted(Vectorise);
  if (Vectorise && std::find(J.Vectorised.begin(), J.Vectorised.end(), "scan_incl") ==
                       J.Vectorised.end()) {
    State.SkipWithError("the loop stayed scalar");
    return;
  }
  LoopFn *F = J.get("scan_incl");
  std::vector<int32_t> A(2 * N);
  for (unsigned I = 0; I < N; ++I)
    A[I] = int32_t(I % 7) - 3;
  for (auto _ : State) {
    int32_t R = 5;
    F(A.data(), &R);
    benchmark::DoNotOptimize(R);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * N);
}

void BM_InclusiveScan_Vector(benchmark::State &S) { runScan(S, true, false); }
void BM_InclusiveScan_Scalar(benchmark::State &S) { runScan(S, false, false); }
void BM_InclusiveScanCleanedUp_Vector(benchmark::State &S) { runScan(S, true, true); }
void BM_InclusiveScanCleanedUp_Scalar(benchmark::State &S) { runScan(S, false, true); }
void BM_IntSum_Vector(benchmark::State &S) { runLoop<int32_t>(S, "isum", true); }
void BM_IntSum_Scalar(benchmark::State &S) { runLoop<int32_t>(S, "isum", false); }
void BM_FloatSumUnrolled_ModelUF(benchmark::State &S) {
  runLoop<float>(S, "fsum_model_uf", true, NSmall);
}
void BM_FloatSumUnrolled_UF1(benchmark::State &S) { runLoop<float>(S, "fsum_uf1", true, NSmall); }
void BM_FloatSumUnrolled_UF4(benchmark::State &S) { runLoop<float>(S, "fsum_uf4", true, NSmall); }

} // namespace

BENCHMARK(BM_FloatSumReassoc_Vector);
BENCHMARK(BM_FloatSumReassoc_Scalar);
BENCHMARK(BM_FloatSumOrdered_Vector);
BENCHMARK(BM_FloatSumOrdered_Scalar);
BENCHMARK(BM_IntSum_Vector);
BENCHMARK(BM_IntSum_Scalar);
BENCHMARK(BM_FloatSumUnrolled_ModelUF);
BENCHMARK(BM_FloatSumUnrolled_UF1);
BENCHMARK(BM_FloatSumUnrolled_UF4);
BENCHMARK(BM_CondLastPrivateRegister_Vector);
BENCHMARK(BM_CondLastPrivateMemory_Vector);
BENCHMARK(BM_CondLastPrivateNone_Vector);
BENCHMARK(BM_CondLastPrivateRegisterCleanedUp_Vector);
BENCHMARK(BM_CondLastPrivateMemoryCleanedUp_Vector);
BENCHMARK(BM_CondLastPrivateNoneCleanedUp_Vector);
BENCHMARK(BM_InclusiveScan_Vector);
BENCHMARK(BM_InclusiveScan_Scalar);
BENCHMARK(BM_InclusiveScanCleanedUp_Vector);
BENCHMARK(BM_InclusiveScanCleanedUp_Scalar);
