//===- VPlanDriverLoopsTest.cpp - Several SIMD loops of one function ------===//
//
// Lowering a loop makes the function's loop information again. The loops
// the driver takes after it (the next loop of a sequence, the loop around
// a nest's inner loop) must be found in the new loop information, and each
// must compute what its scalar loop does.
//
//===----------------------------------------------------------------------===//

#include "HostJitModule.h"
#include "OptionOverride.h"

#include "Vectorizer/Legality.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/Support/TargetSelect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Each function takes two arrays of at least n * m words, a count n >= 1
// and a second count m >= 1 (the inner loops' count; the sequences read
// only n). Every loop reads what the loop before it wrote.
constexpr const char *SeveralLoops = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; Two loops in sequence: b = 3a + i, then a = b - a.
define void @two(ptr noalias %a, ptr noalias %b, i64 %n, i64 %m) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1 ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %x3 = mul i32 %x, 3
  %it = trunc i64 %i to i32
  %y = add i32 %x3, %it
  store i32 %y, ptr %pb, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c1 = icmp ult i64 %i.next, %n
  br i1 %c1, label %l1, label %mid
mid:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l2
l2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %l2 ]
  %qa = getelementptr inbounds i32, ptr %a, i64 %j
  %qb = getelementptr inbounds i32, ptr %b, i64 %j
  %u = load i32, ptr %qb, align 4
  %v = load i32, ptr %qa, align 4
  %w = sub i32 %u, %v
  store i32 %w, ptr %qa, align 4
  %j.next = add nuw nsw i64 %j, 1
  %c2 = icmp ult i64 %j.next, %n
  br i1 %c2, label %l2, label %exit
exit:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Three loops in sequence, the second with a fixed count of 37: b = a ^ 5,
; then b[0..37) += 11 when it is odd, then a = a + b.
define void @three(ptr noalias %a, ptr noalias %b, i64 %n, i64 %m) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1 ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = xor i32 %x, 5
  store i32 %y, ptr %pb, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c1 = icmp ult i64 %i.next, %n
  br i1 %c1, label %l1, label %mid1
mid1:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l2
l2:
  %j = phi i64 [ 0, %mid1 ], [ %j.next, %l2.latch ]
  %qb = getelementptr inbounds i32, ptr %b, i64 %j
  %u = load i32, ptr %qb, align 4
  %odd = trunc i32 %u to i1
  br i1 %odd, label %l2.then, label %l2.latch
l2.then:
  %u11 = add i32 %u, 11
  store i32 %u11, ptr %qb, align 4
  br label %l2.latch
l2.latch:
  %j.next = add nuw nsw i64 %j, 1
  %c2 = icmp ult i64 %j.next, 37
  br i1 %c2, label %l2, label %mid2
mid2:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  %t3 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l3
l3:
  %k = phi i64 [ 0, %mid2 ], [ %k.next, %l3 ]
  %ra = getelementptr inbounds i32, ptr %a, i64 %k
  %rb = getelementptr inbounds i32, ptr %b, i64 %k
  %p = load i32, ptr %ra, align 4
  %q = load i32, ptr %rb, align 4
  %s = add i32 %p, %q
  store i32 %s, ptr %ra, align 4
  %k.next = add nuw nsw i64 %k, 1
  %c3 = icmp ult i64 %k.next, %n
  br i1 %c3, label %l3, label %exit
exit:
  call void @llvm.directive.region.exit(token %t3) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A SIMD loop over rows around a SIMD loop over a row:
; a[i * m + j] = a[i * m + j] * 2 + i - j.
define void @nest(ptr noalias %a, ptr noalias %b, i64 %n, i64 %m) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %row = mul nsw i64 %i, %m
  %it = trunc i64 %i to i32
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %at = add nsw i64 %row, %j
  %p = getelementptr inbounds i32, ptr %a, i64 %at
  %x = load i32, ptr %p, align 4
  %x2 = shl i32 %x, 1
  %jt = trunc i64 %j to i32
  %d = sub i32 %it, %jt
  %y = add i32 %x2, %d
  store i32 %y, ptr %p, align 4
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %m
  br i1 %cj, label %inner, label %inner.exit
inner.exit:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A plain loop over rows around two SIMD loops in sequence over a row:
; b[row] = a[row] + 1, then a[row] = b[row] * b[row]; then, after the
; nest, a third SIMD loop: b[i] = a[i] - b[i] over the first n words.
define void @rows(ptr noalias %a, ptr noalias %b, i64 %n, i64 %m) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %row = mul nsw i64 %i, %m
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %first
first:
  %j = phi i64 [ 0, %outer ], [ %j.next, %first ]
  %at = add nsw i64 %row, %j
  %pa = getelementptr inbounds i32, ptr %a, i64 %at
  %pb = getelementptr inbounds i32, ptr %b, i64 %at
  %x = load i32, ptr %pa, align 4
  %x1 = add i32 %x, 1
  store i32 %x1, ptr %pb, align 4
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %m
  br i1 %cj, label %first, label %between
between:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %second
second:
  %k = phi i64 [ 0, %between ], [ %k.next, %second ]
  %bt = add nsw i64 %row, %k
  %qa = getelementptr inbounds i32, ptr %a, i64 %bt
  %qb = getelementptr inbounds i32, ptr %b, i64 %bt
  %u = load i32, ptr %qb, align 4
  %uu = mul i32 %u, %u
  store i32 %uu, ptr %qa, align 4
  %k.next = add nuw nsw i64 %k, 1
  %ck = icmp ult i64 %k.next, %m
  br i1 %ck, label %second, label %second.exit
second.exit:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %after
after:
  %t3 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %last
last:
  %l = phi i64 [ 0, %after ], [ %l.next, %last ]
  %ra = getelementptr inbounds i32, ptr %a, i64 %l
  %rb = getelementptr inbounds i32, ptr %b, i64 %l
  %p = load i32, ptr %ra, align 4
  %q = load i32, ptr %rb, align 4
  %s = sub i32 %p, %q
  store i32 %s, ptr %rb, align 4
  %l.next = add nuw nsw i64 %l, 1
  %cl = icmp ult i64 %l.next, %n
  br i1 %cl, label %last, label %exit
exit:
  call void @llvm.directive.region.exit(token %t3) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

// One loop of a fixed count each, with an integer sum: a[i] = 5a[i] + i and
// *res += a[i] (the new value). Counts of 8, 16 and 32 are one vector trip
// at some of the forced factors.
std::string fixedCountLoops() {
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
)";
  for (unsigned Count : {8u, 16u, 32u}) {
    std::string F = R"(
define void @fixed@COUNT@(ptr noalias %a, ptr noalias %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %v5 = mul i32 %v, 5
  %it = trunc i64 %i to i32
  %w = add i32 %v5, %it
  store i32 %w, ptr %p, align 4
  %s.next = add i32 %s, %w
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, @COUNT@
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}
)";
    for (size_t At; (At = F.find("@COUNT@")) != std::string::npos;)
      F.replace(At, 7, std::to_string(Count));
    IR += F;
  }
  return IR;
}

using LoopsFn = void(int32_t *, int32_t *, int64_t, int64_t);

LoopsFn *lookup(vpo_test::HostJitModule &C, const char *Name) {
  Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
  if (!Addr) {
    consumeError(Addr.takeError());
    return nullptr;
  }
  return Addr->toPtr<LoopsFn *>();
}

class VPlanDriverLoops : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
  }
};

// Every strategy for nested SIMD loops, so that the loops taken after a
// lowering are a sequence's next loop, an inner loop's outer loop, and a
// loop after a nest whose inner loops were lowered. The counts give
// vector loops with and without remainders, and loops shorter than a
// vector step.
TEST_F(VPlanDriverLoops, LoopsTakenAfterALoweringComputeWhatTheScalarLoopsDo) {
  const char *Pipeline = "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)";
  const char *ScalarPipeline = "function(vpo-cfg-restructuring,vpo-directive-cleanup)";
  vpo_test::HostJitModule Scalar = vpo_test::compileForHost(SeveralLoops, ScalarPipeline);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  struct Row {
    NestedSimdStrategies Strategy;
    const char *Name;
    // The vector loops each function gets.
    std::vector<std::pair<const char *, unsigned>> VectorLoops;
  };
  // The nest gets one vector loop, its outer loop (outermost) or its inner
  // loop (innermost); or two: its inner loop and then, looked up in the new
  // loop information, its outer loop, whose lanes each run the inner
  // loop's vector code on vectors of their own.
  const Row Rows[] = {
      {outermost, "outermost", {{"two", 2}, {"three", 3}, {"nest", 1}, {"rows", 3}}},
      {innermost, "innermost", {{"two", 2}, {"three", 3}, {"nest", 1}, {"rows", 3}}},
      {frominside, "frominside", {{"two", 2}, {"three", 3}, {"nest", 2}, {"rows", 3}}},
  };
  const std::pair<int64_t, int64_t> Counts[] = {{1, 1}, {7, 3}, {8, 8}, {37, 9}, {64, 17},
                                                {100, 40}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    vpo_test::OptionOverride<NestedSimdStrategies, true> Strategy("vplan-nested-simd-strategy",
                                                                  R.Strategy);
    ASSERT_TRUE(Strategy.found());
    StringMap<unsigned> VectorLoops;
    vpo_test::HostJitModule Vector =
        vpo_test::compileForHost(SeveralLoops, Pipeline, {}, [&](const Module &M) {
          for (const Function &F : M)
            for (const BasicBlock &BB : F)
              VectorLoops[F.getName()] += BB.getName().starts_with("vector.body");
        });
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (auto &[Name, Loops] : R.VectorLoops)
      EXPECT_EQ(Loops, VectorLoops.lookup(Name)) << Name;
    for (const char *Name : {"two", "three", "nest", "rows"}) {
      LoopsFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
      ASSERT_TRUE(S && V) << Name;
      for (auto [N, M] : Counts) {
        // The fixed-count loop of "three" reads 37 words of b.
        const size_t Words = size_t(std::max<int64_t>(N * M, 37)) + 8;
        std::mt19937 Random(uint32_t(N * 1000 + M));
        std::vector<int32_t> AS(Words), BS(Words);
        for (size_t K = 0; K < Words; ++K) {
          AS[K] = int32_t(Random() % 2001) - 1000;
          BS[K] = int32_t(Random() % 2001) - 1000;
        }
        std::vector<int32_t> AV(AS), BV(BS);
        S(AS.data(), BS.data(), N, M);
        V(AV.data(), BV.data(), N, M);
        EXPECT_EQ(AS, AV) << Name << ", n " << N << ", m " << M;
        EXPECT_EQ(BS, BV) << Name << ", n " << N << ", m " << M;
      }
    }
  }
}

// A loop whose count is exactly one vector trip (VF * UF) leaves the vector
// loop after it, with its sum, its stores and its unrolled copies; longer
// counts run several trips. Every forced pair of factors against the
// scalar loops.
TEST_F(VPlanDriverLoops, OneVectorTripComputesWhatTheScalarLoopDoes) {
  const std::string IR = fixedCountLoops();
  vpo_test::HostJitModule Scalar =
      vpo_test::compileForHost(IR, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  using FixedFn = void(int32_t *, int32_t *);
  for (auto [VF, UF] : {std::pair{4u, 2u}, std::pair{8u, 1u}, std::pair{8u, 2u},
                        std::pair{8u, 4u}, std::pair{4u, 1u}}) {
    SCOPED_TRACE("VF " + std::to_string(VF) + ", UF " + std::to_string(UF));
    vpo_test::OptionOverride<unsigned> ForcedVF("vplan-force-vf", VF);
    vpo_test::OptionOverride<unsigned, true> ForcedUF("vplan-force-uf", UF);
    ASSERT_TRUE(ForcedVF.found() && ForcedUF.found());
    // The clean-up's CFG simplification folds a constant latch: a loop of
    // one vector trip leaves no latch behind.
    StringMap<unsigned> Latches;
    vpo_test::HostJitModule Vector = vpo_test::compileForHost(
        IR, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)", {},
        [&](const Module &M) {
          for (const Function &F : M)
            for (const BasicBlock &BB : F)
              Latches[F.getName()] += BB.getTerminator()->getMetadata(LLVMContext::MD_loop) != nullptr;
        });
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (unsigned Count : {8u, 16u, 32u}) {
      const std::string Name = "fixed" + std::to_string(Count);
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
      // A shorter count runs in a masked loop of one trip instead.
      if (Count >= VF * UF) {
        EXPECT_EQ(Count == VF * UF, Latches.lookup(Name) == 0) << Name;
      }
      Expected<orc::ExecutorAddr> S = Scalar.Jit->lookup(Name), V = Vector.Jit->lookup(Name);
      ASSERT_TRUE(S && V) << Name;
      std::vector<int32_t> AS(Count + 8), AV;
      for (unsigned K = 0; K < AS.size(); ++K)
        AS[K] = int32_t(K * 2654435761u >> 7) - 1000;
      AV = AS;
      int32_t RS = 17, RV = 17;
      S->toPtr<FixedFn *>()(AS.data(), &RS);
      V->toPtr<FixedFn *>()(AV.data(), &RV);
      EXPECT_EQ(AS, AV) << Name;
      EXPECT_EQ(RS, RV) << Name;
    }
  }
}

} // namespace

namespace {

// `flag(a, flag, x, n)`: where a[i] is negative, *flag = x and a[i] = 0; the
// store to the flag is uniform under the lanes' mask. `flag_volatile`
// stores the flag as a volatile store.
constexpr const char *MaskedUniformStores = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @flag(ptr noalias %a, ptr noalias %flag, i32 %x, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %latch
then:
  store i32 %x, ptr %flag, align 4
  store i32 0, ptr %p, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @flag_volatile(ptr noalias %a, ptr noalias %flag, i32 %x, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %latch
then:
  store volatile i32 %x, ptr %flag, align 4
  store i32 0, ptr %p, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

// A uniform store under a mask is made once, behind a test of the mask,
// with "vplan-optimize-masked-uniform-stores" (the default), and as a
// masked store per lane without it: both compute what the scalar loop
// does, including leaving the flag alone when no lane is on (no negative
// element, or a count that ends before the first). Counts leave
// remainders; the negative elements are none, one, some or all.
TEST_F(VPlanDriverLoops, MaskedUniformStoresComputeWhatTheScalarLoopDoes) {
  vpo_test::HostJitModule Scalar = vpo_test::compileForHost(
      MaskedUniformStores, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  using FlagFn = void(int32_t *, int32_t *, int32_t, int64_t);
  for (bool Optimise : {true, false}) {
    SCOPED_TRACE(Optimise ? "optimised" : "masked per lane");
    vpo_test::OptionOverride<bool> Option("vplan-optimize-masked-uniform-stores", Optimise);
    ASSERT_TRUE(Option.found());
    unsigned ScalarFlagStores = 0;
    vpo_test::HostJitModule Vector = vpo_test::compileForHost(
        MaskedUniformStores, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)", {},
        [&](const Module &M) {
          // Outside the scalar loop's own block, @flag stores the flag as a
          // scalar store only when optimised.
          for (const BasicBlock &BB : *M.getFunction("flag"))
            for (const Instruction &I : BB)
              if (const auto *S = dyn_cast<StoreInst>(&I);
                  S && S->getPointerOperand() == M.getFunction("flag")->getArg(1) &&
                  !BB.getName().starts_with("then"))
                ++ScalarFlagStores;
        });
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    EXPECT_EQ(Optimise, ScalarFlagStores != 0);
    for (const char *Name : {"flag", "flag_volatile"}) {
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
      Expected<orc::ExecutorAddr> S = Scalar.Jit->lookup(Name), V = Vector.Jit->lookup(Name);
      ASSERT_TRUE(S && V) << Name;
      for (int64_t N : {1, 7, 8, 16, 17, 100})
        for (unsigned Negatives : {0u, 1u, 5u, 1000u}) {
          std::mt19937 Random(unsigned(N) * 7 + Negatives);
          std::vector<int32_t> AS(size_t(N) + 4);
          for (int32_t &X : AS)
            X = int32_t(Random() % 1000);
          for (unsigned K = 0; K < std::min<size_t>(Negatives, AS.size()); ++K)
            AS[Negatives >= AS.size() ? K : Random() % AS.size()] = -int32_t(K + 1);
          std::vector<int32_t> AV = AS;
          int32_t FlagS = -7, FlagV = -7;
          S->toPtr<FlagFn *>()(AS.data(), &FlagS, 42, N);
          V->toPtr<FlagFn *>()(AV.data(), &FlagV, 42, N);
          EXPECT_EQ(AS, AV) << Name << ", n " << N << ", " << Negatives << " negative";
          EXPECT_EQ(FlagS, FlagV) << Name << ", n " << N << ", " << Negatives << " negative";
        }
    }
  }
}

} // namespace
