// The code generator on and off: SIMD lane loops of 8 lanes (the shape a
// kernel's SIMD clone has) run through "vplan-vec" for the host's processor,
// JIT-compiled and called over many groups of lanes, against the same loops
// left scalar. Every output must be equal bit for bit, and every loop of
// the table must have become vector code.

#include "HostJitModule.h"
#include "OptionOverride.h"
#include "SimdSaxpy.h"

#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/TargetParser/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace llvm;
using namespace llvm::PatternMatch;

namespace {

/// One lane loop of 8 lanes per kernel, over element base + lane:
///   void kernel(ptr a, ptr b, ptr out, i32 n, i64 base)
/// The bodies are what the kernels' clones hold: a unit-stride add, a
/// guarded store, a reversed store, a division whose divisor is 0 or -1 on
/// the lanes that skip it, a gather, a uniform load, an intrinsic, an
/// induction used as a value, a divergent diamond with a blend, and a call
/// of a host function on the lanes a condition selects.
const char *const Kernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @llvm.sqrt.f32(float)
declare float @llvm.fabs.f32(float)
declare i32 @host_hash(i32)

define void @add(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A float LINEAR variable the body steps by 3.0 itself: lane i reads the
; start plus 3i, and the value after the loop is the start plus 24.
define void @float_linear(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %f = alloca float, align 4
  %bf = sitofp i64 %base to float
  %st = fmul float %bf, 2.500000e-01
  store float %st, ptr %f, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LINEAR:TYPED"(ptr %f, float 0.0, i32 1, i32 3) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %fv = load float, ptr %f, align 4
  %s = fadd float %va, %fv
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %fn = fadd float %fv, 3.000000e+00
  store float %fn, ptr %f, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %last = load float, ptr %f, align 4
  store float %last, ptr %b, align 4
  ret void
}

; The same stepping by a variable integer, n mod 7, which the float steps
; take as its value.
define void @float_linear_var(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %f = alloca float, align 4
  %k = urem i32 %n, 7
  %kf = sitofp i32 %k to float
  %bf = sitofp i64 %base to float
  %st = fmul float %bf, 2.500000e-01
  store float %st, ptr %f, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LINEAR:TYPED"(ptr %f, float 0.0, i32 1, i32 %k) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %fv = load float, ptr %f, align 4
  %s = fadd float %va, %fv
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %fn = fadd float %fv, %kf
  store float %fn, ptr %f, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %last = load float, ptr %f, align 4
  store float %last, ptr %b, align 4
  ret void
}

define void @guarded(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %ne = sext i32 %n to i64
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %in = icmp ult i64 %g, %ne
  br i1 %in, label %then, label %latch
then:
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %d = fmul float %va, 2.0
  %s = fsub float %d, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @reversed(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %ne = sext i32 %n to i64
  %last = sub i64 %ne, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %x = xor i32 %va, %vb
  %r = sub i64 %last, %g
  %po = getelementptr inbounds i32, ptr %out, i64 %r
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @divide(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %m = urem i64 %g, 3
  %take = icmp ne i64 %m, 0
  br i1 %take, label %then, label %latch
then:
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %q = sdiv i32 %va, %vb
  %r = urem i32 %va, %vb
  %qr = add i32 %q, %r
  br label %latch
latch:
  %v = phi i32 [ %qr, %then ], [ %va, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @gather(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %k = and i32 %vb, 63
  %ke = zext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %va = load i32, ptr %pa, align 4
  %u = load i32, ptr %a, align 4
  %s = mul i32 %va, %u
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @math(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %ab = call float @llvm.fabs.f32(float %va)
  %sq = call float @llvm.sqrt.f32(float %ab)
  %fi = sitofp i32 %i to float
  %s = fmul float %sq, %fi
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @diamond(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %odd = and i32 %va, 1
  %isodd = icmp ne i32 %odd, 0
  br i1 %isodd, label %left, label %right
left:
  %l = mul i32 %va, 3
  %h = call i32 @host_hash(i32 %l)
  br label %join
right:
  %rr = lshr i32 %va, 1
  br label %join
join:
  %v = phi i32 [ %h, %left ], [ %rr, %right ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @private_rows(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %rows = alloca [8 x i32], align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE:TYPED"(ptr %rows, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  br label %fill
fill:
  %f = phi i64 [ 0, %loop ], [ %f.next, %fill ]
  %ff = trunc i64 %f to i32
  %fv = mul i32 %va, %ff
  %fe = getelementptr inbounds [8 x i32], ptr %rows, i64 0, i64 %f
  store i32 %fv, ptr %fe, align 4
  %f.next = add nuw nsw i64 %f, 1
  %fc = icmp ult i64 %f.next, 8
  br i1 %fc, label %fill, label %test
test:
  %pos = icmp sgt i32 %vb, 0
  br i1 %pos, label %upd, label %read
upd:
  %ue = getelementptr inbounds [8 x i32], ptr %rows, i64 0, i64 3
  %uo = load i32, ptr %ue, align 4
  %un = add i32 %uo, %vb
  store i32 %un, ptr %ue, align 4
  br label %read
read:
  %k = and i32 %vb, 7
  %ke = zext i32 %k to i64
  %pk = getelementptr inbounds [8 x i32], ptr %rows, i64 0, i64 %ke
  %vk = load i32, ptr %pk, align 4
  %e6 = getelementptr inbounds [8 x i32], ptr %rows, i64 0, i64 6
  %v6 = load i32, ptr %e6, align 4
  %s = xor i32 %vk, %v6
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @private_array(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %arr = alloca [4 x i32], align 4
  %x = alloca i32, align 16
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE:TYPED"(ptr %arr, i32 0, i32 4), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  store i32 %va, ptr %arr, align 4
  %e1 = getelementptr inbounds [4 x i32], ptr %arr, i64 0, i64 1
  %v1 = mul i32 %va, 3
  store i32 %v1, ptr %e1, align 4
  %e2 = getelementptr inbounds [4 x i32], ptr %arr, i64 0, i64 2
  %v2 = xor i32 %va, %vb
  store i32 %v2, ptr %e2, align 4
  %e3 = getelementptr inbounds [4 x i32], ptr %arr, i64 0, i64 3
  store i32 %vb, ptr %e3, align 4
  store i32 %i, ptr %x, align 16
  %k = and i32 %vb, 3
  %ke = zext i32 %k to i64
  %pk = getelementptr inbounds [4 x i32], ptr %arr, i64 0, i64 %ke
  %vk = load i32, ptr %pk, align 4
  %vx = load i32, ptr %x, align 16
  %s = add i32 %vk, %vx
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @uniform_store(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load volatile i32, ptr %pa, align 4
  %g1 = add nuw i64 %g, 1
  %po = getelementptr inbounds i32, ptr %out, i64 %g1
  %w = xor i32 %va, 1
  store i32 %w, ptr %po, align 4
  %odd = and i32 %va, 1
  %isodd = icmp ne i32 %odd, 0
  br i1 %isodd, label %then, label %latch
then:
  store i32 %va, ptr %out, align 4
  %pc = getelementptr inbounds i32, ptr %b, i64 1000
  %old = atomicrmw add ptr %pc, i32 %va monotonic, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Values of aggregate type, merged under a lane condition and frozen: no
; vector of them exists, so the blend and the freeze are made lane by lane.
define void @aggregate(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %cond = icmp slt i32 %va, 0
  br i1 %cond, label %then, label %else
then:
  %t0 = insertvalue { i32, i32 } poison, i32 %va, 0
  %t1 = insertvalue { i32, i32 } %t0, i32 %i, 1
  br label %latch
else:
  %e0 = insertvalue { i32, i32 } poison, i32 %i, 0
  %e1 = insertvalue { i32, i32 } %e0, i32 %va, 1
  br label %latch
latch:
  %s = phi { i32, i32 } [ %t1, %then ], [ %e1, %else ]
  %f = freeze { i32, i32 } %s
  %f0 = extractvalue { i32, i32 } %f, 0
  %f1 = extractvalue { i32, i32 } %f, 1
  %r = sub i32 %f0, %f1
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @inclusive(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, 7
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @short(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 7
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @liveout(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  %last = phi i32 [ %va, %loop ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store i32 %last, ptr %b, align 4
  ret void
}
; A loop inside the lane loop with a trip count the same on every lane
; (n & 15), reading a uniform address, as a naive matrix product's.
define void @uniform_inner(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %lim = and i32 %n, 15
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  br label %inner
inner:
  %k = phi i32 [ 0, %loop ], [ %k.next, %inner ]
  %acc = phi i32 [ %va, %loop ], [ %acc.next, %inner ]
  %ke = zext i32 %k to i64
  %pk = getelementptr inbounds i32, ptr %b, i64 %ke
  %vk = load i32, ptr %pk, align 4
  %m = mul i32 %acc, 3
  %acc.next = add i32 %m, %vk
  %k.next = add nuw nsw i32 %k, 1
  %ck = icmp ult i32 %k.next, %lim
  br i1 %ck, label %inner, label %latch
latch:
  %r = phi i32 [ %acc.next, %inner ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A loop whose trip count differs from lane to lane (a[g] & 15, at least
; once), as an escape-time loop's: lanes leave it at different times.
define void @divergent_inner(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %lim = and i32 %va, 15
  br label %inner
inner:
  %k = phi i32 [ 0, %loop ], [ %k.next, %inner ]
  %acc = phi i32 [ %va, %loop ], [ %acc.next, %inner ]
  %m = mul i32 %acc, 3
  %acc.next = xor i32 %m, %k
  %k.next = add nuw nsw i32 %k, 1
  %ck = icmp ult i32 %k.next, %lim
  br i1 %ck, label %inner, label %latch
latch:
  %r = phi i32 [ %acc.next, %inner ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; A division by the uniform %n on the lanes whose element is positive, only
; when %n is not 0: with %n = 0 no lane divides, and none may trap.
define void @uniform_divide(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pos = icmp sgt i32 %va, 0
  br i1 %pos, label %check, label %latch
check:
  %nz = icmp ne i32 %n, 0
  br i1 %nz, label %then, label %latch
then:
  %q = sdiv i32 %va, %n
  %r = srem i32 %va, %n
  %qr = add i32 %q, %r
  br label %latch
latch:
  %v = phi i32 [ %qr, %then ], [ %va, %check ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; A per-lane loop of a[g] % 38 trips (0 to 37), left early where its value
; meets the lane's b[g].
define void @break_inner(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %want = and i32 %vb, 7
  %lim = urem i32 %va, 38
  %none = icmp eq i32 %lim, 0
  br i1 %none, label %latch, label %inner.ph
inner.ph:
  br label %inner
inner:
  %k = phi i32 [ 0, %inner.ph ], [ %k.next, %cont ]
  %acc = phi i32 [ %va, %inner.ph ], [ %acc.next, %cont ]
  %m = mul i32 %acc, 3
  %acc.next = xor i32 %m, %k
  %low = and i32 %acc.next, 7
  %hit = icmp eq i32 %low, %want
  br i1 %hit, label %inner.exit, label %cont
cont:
  %k.next = add nuw nsw i32 %k, 1
  %more = icmp ult i32 %k.next, %lim
  br i1 %more, label %inner, label %inner.exit
inner.exit:
  %x = phi i32 [ %k, %inner ], [ %acc.next, %cont ]
  br label %latch
latch:
  %r = phi i32 [ %va, %loop ], [ %x, %inner.exit ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; Divergent ifs three deep on bits 0, 1 and 2 of a[g]; every join's value
; flows to the next, the last one is stored.
define void @nest3(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %j1 ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %b0 = and i32 %va, 1
  %c1 = icmp ne i32 %b0, 0
  br i1 %c1, label %a1, label %e1
a1:
  %b1 = and i32 %va, 2
  %c2 = icmp ne i32 %b1, 0
  br i1 %c2, label %a2, label %e2
a2:
  %b2 = and i32 %va, 4
  %c3 = icmp ne i32 %b2, 0
  br i1 %c3, label %a3, label %e3
a3:
  %x3 = mul i32 %va, 3
  br label %j3
e3:
  %y3 = add i32 %va, 5
  br label %j3
j3:
  %v3 = phi i32 [ %x3, %a3 ], [ %y3, %e3 ]
  %w3 = xor i32 %v3, 1234
  br label %j2
e2:
  %y2 = sub i32 %va, 1
  br label %j2
j2:
  %v2 = phi i32 [ %w3, %j3 ], [ %y2, %e2 ]
  %w2 = shl i32 %v2, 1
  br label %j1
e1:
  %y1 = lshr i32 %va, 3
  br label %j1
j1:
  %v1 = phi i32 [ %w2, %j2 ], [ %y1, %e1 ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v1, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; An integer function with an unmasked vector variant of 8 lanes, called
; on every lane, its result stored on the lanes a condition selects.
define i32 @vv_mix(i32 %x) #0 {
  %m = mul i32 %x, -1640531535
  %s = lshr i32 %m, 7
  %r = xor i32 %m, %s
  ret i32 %r
}

define <8 x i32> @vv_mix_vec(<8 x i32> %x) #0 {
  %m = mul <8 x i32> %x, splat (i32 -1640531535)
  %s = lshr <8 x i32> %m, splat (i32 7)
  %r = xor <8 x i32> %m, %s
  ret <8 x i32> %r
}

define void @variant(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %h = call i32 @vv_mix(i32 %va) #1
  %odd = and i32 %va, 1
  %c1 = icmp ne i32 %odd, 0
  br i1 %c1, label %then, label %latch
then:
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %h, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The built-in mad is one fused multiply-add per lane in either form: its
; vector variant is called. Another float function's variant is called as
; well; this one computes x * x + 1 where the scalar function computes
; x * x, on purpose, so that each lane shows which one ran. With
; "-vplan-cg-float-variant-calls=false" that loop stays scalar.
define float @_Z3madfff(float %x, float %y, float %z) #0 {
  %r = call float @llvm.fma.f32(float %x, float %y, float %z)
  ret float %r
}

define <8 x float> @_Z3madDv8_fS_S_(<8 x float> %x, <8 x float> %y, <8 x float> %z) #0 {
  %r = call <8 x float> @llvm.fma.v8f32(<8 x float> %x, <8 x float> %y, <8 x float> %z)
  ret <8 x float> %r
}

define float @_Z3expf(float %x) #0 {
  %r = fmul float %x, %x
  ret float %r
}

define <8 x float> @_Z3expDv8_f(<8 x float> %x) #0 {
  %m = fmul <8 x float> %x, %x
  %r = fadd <8 x float> %m, splat (float 1.0)
  ret <8 x float> %r
}

declare float @llvm.fma.f32(float, float, float)
declare <8 x float> @llvm.fma.v8f32(<8 x float>, <8 x float>, <8 x float>)

define void @exact_math(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %va = load float, ptr %pa, align 4
  %vb = load float, ptr %pb, align 4
  %m = call float @_Z3madfff(float %va, float %vb, float %va) #2
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @inexact_math(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %e = call float @_Z3expf(float %va) #3
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %e, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A function taking a pair of words by value, which writes its own copy:
; its vector variant is passed a pointer per lane, to a copy of that
; lane's pair made right before the call. Without the copies the variant
; would write the pairs themselves, which overlap from lane to lane.
%Pair = type { i32, i32 }

define i32 @bv_lane(ptr %s) #4 {
  %f0 = load i32, ptr %s, align 4
  %f1p = getelementptr inbounds i32, ptr %s, i64 1
  %f1 = load i32, ptr %f1p, align 4
  %m = mul i32 %f0, 3
  store i32 %m, ptr %s, align 4
  %m2 = load i32, ptr %s, align 4
  %r = add i32 %m2, %f1
  ret i32 %r
}

define i32 @bv_take(ptr byval(%Pair) align 4 %s) #4 {
  %r = call i32 @bv_lane(ptr %s)
  ret i32 %r
}

define <8 x i32> @bv_take_vec(<8 x ptr> %s) #4 {
  %p0 = extractelement <8 x ptr> %s, i32 0
  %r0 = call i32 @bv_lane(ptr %p0)
  %v0 = insertelement <8 x i32> poison, i32 %r0, i32 0
  %p1 = extractelement <8 x ptr> %s, i32 1
  %r1 = call i32 @bv_lane(ptr %p1)
  %v1 = insertelement <8 x i32> %v0, i32 %r1, i32 1
  %p2 = extractelement <8 x ptr> %s, i32 2
  %r2 = call i32 @bv_lane(ptr %p2)
  %v2 = insertelement <8 x i32> %v1, i32 %r2, i32 2
  %p3 = extractelement <8 x ptr> %s, i32 3
  %r3 = call i32 @bv_lane(ptr %p3)
  %v3 = insertelement <8 x i32> %v2, i32 %r3, i32 3
  %p4 = extractelement <8 x ptr> %s, i32 4
  %r4 = call i32 @bv_lane(ptr %p4)
  %v4 = insertelement <8 x i32> %v3, i32 %r4, i32 4
  %p5 = extractelement <8 x ptr> %s, i32 5
  %r5 = call i32 @bv_lane(ptr %p5)
  %v5 = insertelement <8 x i32> %v4, i32 %r5, i32 5
  %p6 = extractelement <8 x ptr> %s, i32 6
  %r6 = call i32 @bv_lane(ptr %p6)
  %v6 = insertelement <8 x i32> %v5, i32 %r6, i32 6
  %p7 = extractelement <8 x ptr> %s, i32 7
  %r7 = call i32 @bv_lane(ptr %p7)
  %v7 = insertelement <8 x i32> %v6, i32 %r7, i32 7
  ret <8 x i32> %v7
}

define void @byval(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %h = call i32 @bv_take(ptr byval(%Pair) align 4 %pb) #5
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %h, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A function of booleans with a variant of 8 lanes: the variant takes and
; returns them as bytes, 0 or 1, the way the cloner makes them. The result
; picks which word each lane stores.
define i1 @vv_flip(i32 %x, i1 %b) #0 {
  %o = trunc i32 %x to i1
  %r = xor i1 %o, %b
  ret i1 %r
}

define <8 x i8> @vv_flip_vec(<8 x i32> %x, <8 x i8> %b) #0 {
  %o = trunc <8 x i32> %x to <8 x i8>
  %r = xor <8 x i8> %o, %b
  %one = and <8 x i8> %r, splat (i8 1)
  ret <8 x i8> %one
}

define void @bool_variant(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %big = icmp ugt i32 %vb, 1000
  %f = call i1 @vv_flip(i32 %va, i1 %big) #6
  %w = select i1 %f, i32 %va, i32 %vb
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Lanes counted by a pointer: the loop walks from a + base to a + base + 8
; words and leaves on reaching the end, so its count is the difference of
; the two addresses in words.
define void @pointer_count(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %first = getelementptr inbounds i32, ptr %a, i64 %base
  %end = getelementptr inbounds i32, ptr %first, i64 8
  %to = getelementptr inbounds i32, ptr %out, i64 %base
  br label %loop
loop:
  %p = phi ptr [ %first, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %to, %entry ], [ %q.next, %loop ]
  %va = load i32, ptr %p, align 4
  %x = mul i32 %va, 7
  store i32 %x, ptr %q, align 4
  %p.next = getelementptr inbounds i32, ptr %p, i64 1
  %q.next = getelementptr inbounds i32, ptr %q, i64 1
  %c = icmp ne ptr %p.next, %end
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind willreturn memory(none) }
attributes #1 = { "vector-variants"="_ZGVbN8v_vv_mix(vv_mix_vec)" }
attributes #6 = { "vector-variants"="_ZGVbN8vv_vv_flip(vv_flip_vec)" }
attributes #2 = { "vector-variants"="_ZGVbN8vvv__Z3madfff(_Z3madDv8_fS_S_)" }
attributes #3 = { "vector-variants"="_ZGVbN8v__Z3expf(_Z3expDv8_f)" }
attributes #4 = { nounwind willreturn noinline memory(argmem: readwrite) }
attributes #5 = { "vector-variants"="_ZGVbN8v_bv_take(bv_take_vec)" }
)IR";

/// Lane loops whose trip count is the run-time `n`, a SIMDLEN of @VF@: the
/// vector loop runs a multiple of the factor and the source loop the rest.
/// A unit-stride float add, a guarded store, pointer inductions, an
/// induction of step 3 and a value read after the loop.
const char *const RemainderKernels = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @add(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @guarded(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %odd = and i32 %va, 1
  %take = icmp ne i32 %odd, 0
  br i1 %take, label %then, label %latch
then:
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %d = mul i32 %va, 3
  %r = sub i32 %d, %vb
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @pointer(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  %src = getelementptr inbounds i32, ptr %a, i64 %base
  %dst = getelementptr inbounds i32, ptr %out, i64 %base
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %p = phi ptr [ %src, %ph ], [ %p.next, %loop ]
  %q = phi ptr [ %dst, %ph ], [ %q.next, %loop ]
  %v = load i32, ptr %p, align 4
  %w = xor i32 %v, %i
  store i32 %w, ptr %q, align 4
  %p.next = getelementptr inbounds i8, ptr %p, i64 4
  %q.next = getelementptr inbounds i8, ptr %q, i64 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; No counter at all: the loop walks its source pointer to an end n words
; on and leaves there, so its trip count is a difference of addresses. The
; end is made from an integer, an address the count cannot see through.
define void @pointer_end(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  %ne = zext i32 %n to i64
  %src = getelementptr inbounds i32, ptr %a, i64 %base
  %src.addr = ptrtoint ptr %src to i64
  %bytes = shl nuw nsw i64 %ne, 2
  %end.addr = add i64 %src.addr, %bytes
  %end = inttoptr i64 %end.addr to ptr
  %dst = getelementptr inbounds i32, ptr %out, i64 %base
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %p = phi ptr [ %src, %ph ], [ %p.next, %loop ]
  %q = phi ptr [ %dst, %ph ], [ %q.next, %loop ]
  %v = load i32, ptr %p, align 4
  %w = mul i32 %v, 5
  store i32 %w, ptr %q, align 4
  %p.next = getelementptr inbounds i32, ptr %p, i64 1
  %q.next = getelementptr inbounds i32, ptr %q, i64 1
  %c = icmp ne ptr %p.next, %end
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @stride3(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %g = add nuw i64 %base, %i
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 12345
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 3
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The counter read after the loop at its last iteration's value, which is
; not what the remainder starts from.
define void @iv_last(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %w = add i32 %va, %i
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %lasti = phi i32 [ %i, %loop ]
  %pl = getelementptr inbounds i32, ptr %out, i64 79
  store i32 %lasti, ptr %pl, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Twice the factor, whatever `n` says: the vector loop alone.
define void @exact(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %w = xor i32 %va, %n
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @EXACT@
  br i1 %c, label %loop, label %done
done:
  %count = phi i32 [ %i.next, %loop ]
  %pl = getelementptr inbounds i32, ptr %out, i64 79
  store i32 %count, ptr %pl, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A value read after the loop, with the run-time count: the vector loop's
; last value and the remainder's meet at the exit.
define void @liveout_rt(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %last = phi i32 [ %va, %loop ]
  %pl = getelementptr inbounds i32, ptr %out, i64 79
  store i32 %last, ptr %pl, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";


/// Loops with a run-time count `n`, a SIMDLEN of @VF@ and an unroll count
/// of @UF@, called as (a, b, out, n, base) over elements base + i: a float
/// add stored per element, and reductions of a[] (i32 words) or b[]
/// (floats that are small integers, so that every order of the sum is
/// exact) whose start is out[0] and whose final is written back there: an
/// integer sum, a subtraction, a signed maximum, a re-associable and an
/// ordered float sum, and a sum of the positive elements. "ind_last"
/// reads the last element and the counter after the loop.
const char *const UnrollKernels = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.smax.i32(i32, i32)
declare float @llvm.fabs.f32(float)

define void @uadd(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @ubypass(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) #9 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %on = fcmp ogt float %vb, 600.0
  br i1 %on, label %heavy, label %join
heavy:
  %x1 = fmul float %vb, %vb
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %vb
  %x4 = fdiv float %x3, 7.0
  %x5 = fmul float %x4, %x3
  %x6 = fdiv float %x5, 11.0
  %x7 = fadd float %x6, %x1
  %x8 = fdiv float %x7, 13.0
  br label %join
join:
  %r = phi float [ %x8, %heavy ], [ %vb, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #9 = { "advanced-optim"="true" }

@REDUCTIONS@

define void @ind_last(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %w = mul i32 %va, 5
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  %last = phi i32 [ %w, %loop ]
  %count = phi i32 [ %i.next, %loop ]
  store i32 %last, ptr %out, align 4
  %p1 = getelementptr inbounds i32, ptr %out, i64 1
  store i32 %count, ptr %p1, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 @UF@}
)";

/// One reduction of `UnrollKernels`: its name, element type and array,
/// clause and update (%s the running value, %v the element).
struct UnrollReduction {
  const char *Name, *Ty, *Array, *Clause, *Update;
};

const UnrollReduction UnrollReductions[] = {
    {"isum", "i32", "a", "ADD:TYPED", "%s.next = add i32 %s, %v"},
    {"isub", "i32", "a", "SUB:TYPED", "%s.next = sub i32 %s, %v"},
    {"imax", "i32", "a", "MAX:TYPED", "%s.next = call i32 @llvm.smax.i32(i32 %s, i32 %v)"},
    {"fsum_reassoc", "float", "b", "ADD:TYPED", "%s.next = fadd reassoc float %s, %v"},
    {"fsum_ordered", "float", "b", "ADD:TYPED", "%s.next = fadd float %s, %v"},
    // A conditional update: each copy's select keeps its own accumulator.
    {"icond", "i32", "a", "ADD:TYPED",
     "%pos = icmp sgt i32 %v, 0\n  %sum = add i32 %s, %v\n  %s.next = select i1 %pos, i32 %sum, i32 %s"},
    // A call of an intrinsic on every element, widened at each loop's factor.
    {"fabs_sum", "float", "b", "ADD:TYPED",
     "%abs = call float @llvm.fabs.f32(float %v)\n  %s.next = fadd reassoc float %s, %abs"},
};

/// `UnrollKernels` at `VF` and `UF`, with the loops of `List`.
std::string unrollKernels(unsigned VF, unsigned UF,
                          ArrayRef<UnrollReduction> List = UnrollReductions) {
  std::string Reductions;
  for (const UnrollReduction &R : List) {
    std::string Ty = R.Ty, Zero = Ty == "i32" ? "0" : "0.0";
    Reductions += "define void @" + std::string(R.Name) +
                  "(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {\n"
                  "entry:\n  %sp = alloca " + Ty + "\n  %s0 = load " + Ty + ", ptr %out\n"
                  "  store " + Ty + " %s0, ptr %sp\n  %ne = sext i32 %n to i64\n"
                  "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
                  "\"QUAL.OMP.SIMDLEN\"(i32 @VF@), \"QUAL.OMP.REDUCTION." + R.Clause +
                  "\"(ptr %sp, " + Ty + " " + Zero + ", i32 1) ]\n"
                  "  %any = icmp sgt i64 %ne, 0\n  br i1 %any, label %ph, label %exit\n"
                  "ph:\n  %st = load " + Ty + ", ptr %sp\n  br label %loop\n"
                  "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]\n"
                  "  %s = phi " + Ty + " [ %st, %ph ], [ %s.next, %loop ]\n"
                  "  %g = add nuw i64 %base, %i\n"
                  "  %p = getelementptr inbounds " + Ty + ", ptr %" + R.Array + ", i64 %g\n"
                  "  %v = load " + Ty + ", ptr %p, align 4\n  " + R.Update + "\n"
                  "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp slt i64 %i.next, %ne\n"
                  "  br i1 %c, label %loop, label %done, !llvm.loop !0\n"
                  "done:\n  %s.l = phi " + Ty + " [ %s.next, %loop ]\n"
                  "  store " + Ty + " %s.l, ptr %sp\n  br label %exit\n"
                  "exit:\n"
                  "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
                  "  %r = load " + Ty + ", ptr %sp\n  store " + Ty + " %r, ptr %out\n"
                  "  ret void\n}\n\n";
  }
  std::string Source = UnrollKernels;
  Source.replace(Source.find("@REDUCTIONS@"), 12, Reductions);
  for (auto [Key, Value] : {std::pair<const char *, unsigned>{"@VF@", VF}, {"@UF@", UF}})
    for (size_t At; (At = Source.find(Key)) != std::string::npos;)
      Source.replace(At, 4, std::to_string(Value));
  return Source;
}

/// Lane loops at the edges of their counters, 8 lanes unless said, called as
/// (a, b, out, n, n64): a 16-bit counter that wraps to 0 after 65536
/// iterations; an unsigned 16-bit count `n` that may pass the counter's
/// signed range, and an 8-bit one unrolled; 64-bit and unsigned 32-bit
/// counts past 2^31 whose body
/// writes the same 64 words again and again; constant counts of 13 and 5;
/// a count from `n` to `n64`, a downward count from `n`, and a guard that
/// skips the loop by jumping to its exit block.
const char *const EdgeKernels = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; 65536 iterations of an i16 counter that wraps to 0
define void @wrap16(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i16 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i16 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add i16 %i, 1
  %c = icmp ne i16 %i.next, 0
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; an unsigned i16 count that may pass the signed range of the counter
define void @ult16(ptr %a, ptr %b, ptr %out, i32 %n32, i64 %n64) {
entry:
  %n = trunc i32 %n32 to i16
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp ne i16 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i16 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i16 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw i16 %i, 1
  %c = icmp ult i16 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; an unsigned 8-bit count `n` at 16 lanes unrolled 4 and 8 times: one
; vector iteration covers 64 or 128 elements, the second more than the
; counter's signed range.
define void @ult8_uf4(ptr %a, ptr %b, ptr %out, i32 %n32, i64 %n64) {
entry:
  %n = trunc i32 %n32 to i8
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  %any = icmp ne i8 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i8 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i8 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !10
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @ult8_uf8(ptr %a, ptr %b, ptr %out, i32 %n32, i64 %n64) {
entry:
  %n = trunc i32 %n32 to i8
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  %any = icmp ne i8 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i8 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i8 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !12
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!10 = distinct !{!10, !11}
!11 = !{!"llvm.loop.unroll.count", i32 4}
!12 = distinct !{!12, !13}
!13 = !{!"llvm.loop.unroll.count", i32 8}

; an i64 count past 2^31, the body writing 64 words over and over
define void @big64(ptr %a, ptr %b, ptr %out, i32 %n32, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %k = and i64 %i, 63
  %v = trunc i64 %i to i32
  %po = getelementptr inbounds i32, ptr %out, i64 %k
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; an unsigned i32 count past 2^31
define void @big32(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp ne i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %k = and i32 %i, 63
  %ke = zext i32 %k to i64
  %po = getelementptr inbounds i32, ptr %out, i64 %ke
  store i32 %i, ptr %po, align 4
  %i.next = add nuw i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; constant counts the factor does not divide
define void @const13(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, 13
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; a count below the factor
define void @const5(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, 5
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; a count from lo to hi
define void @range(ptr %a, ptr %b, ptr %out, i32 %lo, i64 %n64) {
entry:
  %hi = trunc i64 %n64 to i32
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp slt i32 %lo, %hi
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ %lo, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %hi
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; the guard before the loop jumps straight to the loop's exit block
define void @guard_exit(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; a downward count
define void @down(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ %n, %ph ], [ %i.next, %loop ]
  %i.next = add nsw i32 %i, -1
  %ie = sext i32 %i.next to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %c = icmp sgt i32 %i.next, 0
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; inclusive bounds: `i + 1 <= m` runs m + 1 iterations; the bound is below
; the counter's largest value, so the test becomes `i + 1 < m + 1`
define void @ule_inc(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %m = and i32 %n, 65535
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, %m
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; signed, the test leaving when it holds, the bound on the left
define void @slt_leaves_inc(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %k = and i64 %n64, 4095
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %r = mul i32 %va, 3
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nsw i64 %i, 1
  %c = icmp slt i64 %k, %i.next
  br i1 %c, label %done, label %loop
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; the counter's PHI against an inclusive bound, as clean-ups leave it
define void @ule_phi(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %m = and i32 %n, 65534
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = xor i32 %va, 5
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i, %m
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; a counter of step 3 whose value at its last iteration is read after the
; loop: counted by the plan's own counter
define void @step3_last(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n64, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %j = phi i64 [ 0, %ph ], [ %j.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %j
  %va = load i32, ptr %pa, align 4
  %r = sub i32 %va, 9
  %po = getelementptr inbounds i32, ptr %out, i64 %j
  store i32 %r, ptr %po, align 4
  %j.next = add nuw nsw i64 %j, 3
  %c = icmp slt i64 %j.next, %n64
  br i1 %c, label %loop, label %done
done:
  %last = phi i64 [ %j, %loop ]
  %l32 = trunc i64 %last to i32
  %pl = getelementptr inbounds i32, ptr %out, i64 65599
  store i32 %l32, ptr %pl, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; an inclusive bound that may be the largest value is left as it is
define void @ule_any(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %r = add i32 %va, 7
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";


/// Calls through function-pointer tables, lane loops of 8 lanes over
/// element base + lane: void kernel(ptr a, ptr tables, ptr out, i32 n,
/// i64 base). A table holds the callee's variants in the order of the
/// call's "vector-variants" list: the unmasked one, then the masked one.
/// Each variant counts its calls and the lanes its mask lets through.
/// "__zemyx_indirect_call_f" is defined here as the table's scalar use
/// (the masked variant with lane 0 alone), as the call lowering makes it.
///  - "indirect_divergent": each lane's table read from tables[g], the call
///    made only where it is not null, 0 elsewhere;
///  - "indirect_uniform": one table for every lane (tables[0]);
///  - "indirect_uniform_masked": the same under a branch on odd elements;
///  - "indirect_odd_lanes": each lane's table, called on the odd lanes
///    alone: lane 0 is off the mask whatever its table;
///  - "indirect_lanes_1_2": the same on lanes 1 and 2 of each group;
///  - "indirect_void": a call without a result through each lane's table;
///  - "indirect_float": a float result, whose variants take the mask as
///    floats;
///  - "indirect_picked", "indirect_picked_masked": two tables every lane
///    shares, picked by the element's lowest bit (the second only where
///    bit 1 is set);
///  - "indirect_constant_pair", "_same", "_null": tables read from a
///    constant array of two at the element's lowest bit;
///  - "indirect_shared_pair": one table for every lane, read from a
///    constant array of two at an index the group shares;
///  - "indirect_picked_pair": a select by the element's lowest bit between
///    the two tables read from that array at that index and the other;
///  - "indirect_shared_pair_loop", "indirect_picked_pair_loop": the same
///    two over the elements of a whole run, at an index the run shares.
const char *const IndirectKernels = R"(
@calls = global i32 0
@lanes = global i32 0
@sum = global i32 0

define internal void @count(<8 x i32> %m) {
  %n = load i32, ptr @calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @calls
  %set = icmp ne <8 x i32> %m, zeroinitializer
  %bits = bitcast <8 x i1> %set to i8
  %pop = call i8 @llvm.ctpop.i8(i8 %bits)
  %pop32 = zext i8 %pop to i32
  %l = load i32, ptr @lanes
  %l1 = add i32 %l, %pop32
  store i32 %l1, ptr @lanes
  ret void
}

define <8 x i32> @fA_m8(<8 x i32> %x, <8 x i32> %m) {
  call void @count(<8 x i32> %m)
  %y = mul <8 x i32> %x, splat (i32 2)
  %z = add <8 x i32> %y, splat (i32 1)
  ret <8 x i32> %z
}
define <8 x i32> @fA_n8(<8 x i32> %x) {
  %z = call <8 x i32> @fA_m8(<8 x i32> %x, <8 x i32> splat (i32 -1))
  ret <8 x i32> %z
}
define <8 x i32> @fB_m8(<8 x i32> %x, <8 x i32> %m) {
  call void @count(<8 x i32> %m)
  %y = mul <8 x i32> %x, splat (i32 3)
  %z = sub <8 x i32> %y, splat (i32 7)
  ret <8 x i32> %z
}
define <8 x i32> @fB_n8(<8 x i32> %x) {
  %z = call <8 x i32> @fB_m8(<8 x i32> %x, <8 x i32> splat (i32 -1))
  ret <8 x i32> %z
}
define <8 x i32> @fC_m8(<8 x i32> %x, <8 x i32> %m) {
  call void @count(<8 x i32> %m)
  %y = mul <8 x i32> %x, splat (i32 5)
  %z = add <8 x i32> %y, splat (i32 3)
  ret <8 x i32> %z
}
define <8 x i32> @fC_n8(<8 x i32> %x) {
  %z = call <8 x i32> @fC_m8(<8 x i32> %x, <8 x i32> splat (i32 -1))
  ret <8 x i32> %z
}
define <8 x i32> @fD_m8(<8 x i32> %x, <8 x i32> %m) {
  call void @count(<8 x i32> %m)
  %y = mul <8 x i32> %x, splat (i32 7)
  %z = sub <8 x i32> %y, splat (i32 1)
  ret <8 x i32> %z
}
define <8 x i32> @fD_n8(<8 x i32> %x) {
  %z = call <8 x i32> @fD_m8(<8 x i32> %x, <8 x i32> splat (i32 -1))
  ret <8 x i32> %z
}
; Adds the active lanes' elements, scaled by 1 or 5, to @sum.
define internal void @accumulate(<8 x i32> %x, <8 x i32> %m, i32 %k) {
  call void @count(<8 x i32> %m)
  %set = icmp ne <8 x i32> %m, zeroinitializer
  %on = select <8 x i1> %set, <8 x i32> %x, <8 x i32> zeroinitializer
  %r = call i32 @llvm.vector.reduce.add.v8i32(<8 x i32> %on)
  %rk = mul i32 %r, %k
  %s = load i32, ptr @sum
  %s1 = add i32 %s, %rk
  store i32 %s1, ptr @sum
  ret void
}
define void @gA_m8(<8 x i32> %x, <8 x i32> %m) {
  call void @accumulate(<8 x i32> %x, <8 x i32> %m, i32 1)
  ret void
}
define void @gA_n8(<8 x i32> %x) {
  call void @accumulate(<8 x i32> %x, <8 x i32> splat (i32 -1), i32 1)
  ret void
}
define void @gB_m8(<8 x i32> %x, <8 x i32> %m) {
  call void @accumulate(<8 x i32> %x, <8 x i32> %m, i32 5)
  ret void
}
define void @gB_n8(<8 x i32> %x) {
  call void @accumulate(<8 x i32> %x, <8 x i32> splat (i32 -1), i32 5)
  ret void
}

; A float result: the mask comes as floats whose bits are all ones or zero.
define <8 x float> @hA_m8(<8 x float> %x, <8 x float> %m) {
  %mi = bitcast <8 x float> %m to <8 x i32>
  call void @count(<8 x i32> %mi)
  %y = fmul <8 x float> %x, splat (float 2.0)
  ret <8 x float> %y
}
define <8 x float> @hA_n8(<8 x float> %x) {
  %m = bitcast <8 x i32> splat (i32 -1) to <8 x float>
  %y = call <8 x float> @hA_m8(<8 x float> %x, <8 x float> %m)
  ret <8 x float> %y
}
define <8 x float> @hB_m8(<8 x float> %x, <8 x float> %m) {
  %mi = bitcast <8 x float> %m to <8 x i32>
  call void @count(<8 x i32> %mi)
  %y = fsub <8 x float> %x, splat (float 3.0)
  ret <8 x float> %y
}
define <8 x float> @hB_n8(<8 x float> %x) {
  %m = bitcast <8 x i32> splat (i32 -1) to <8 x float>
  %y = call <8 x float> @hB_m8(<8 x float> %x, <8 x float> %m)
  ret <8 x float> %y
}

@fA = constant [2 x ptr] [ptr @fA_n8, ptr @fA_m8]
@fB = constant [2 x ptr] [ptr @fB_n8, ptr @fB_m8]
@fC = constant [2 x ptr] [ptr @fC_n8, ptr @fC_m8]
@fD = constant [2 x ptr] [ptr @fD_n8, ptr @fD_m8]
@gA = constant [2 x ptr] [ptr @gA_n8, ptr @gA_m8]
@gB = constant [2 x ptr] [ptr @gB_n8, ptr @gB_m8]
@hA = constant [2 x ptr] [ptr @hA_n8, ptr @hA_m8]
@hB = constant [2 x ptr] [ptr @hB_n8, ptr @hB_m8]

define i32 @__zemyx_indirect_call_f(ptr %table, i32 %x) {
  %slot = getelementptr ptr, ptr %table, i32 1
  %fn = load ptr, ptr %slot
  %v = insertelement <8 x i32> poison, i32 %x, i32 0
  %r = call <8 x i32> %fn(<8 x i32> %v, <8 x i32> <i32 -1, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0>)
  %r0 = extractelement <8 x i32> %r, i32 0
  ret i32 %r0
}
define float @__zemyx_indirect_call_h(ptr %table, float %x) {
  %slot = getelementptr ptr, ptr %table, i32 1
  %fn = load ptr, ptr %slot
  %v = insertelement <8 x float> poison, float %x, i32 0
  %m = bitcast <8 x i32> <i32 -1, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0> to <8 x float>
  %r = call <8 x float> %fn(<8 x float> %v, <8 x float> %m)
  %r0 = extractelement <8 x float> %r, i32 0
  ret float %r0
}
define void @__zemyx_indirect_call_g(ptr %table, i32 %x) {
  %slot = getelementptr ptr, ptr %table, i32 1
  %fn = load ptr, ptr %slot
  %v = insertelement <8 x i32> poison, i32 %x, i32 0
  call void %fn(<8 x i32> %v, <8 x i32> <i32 -1, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0>)
  ret void
}

define void @indirect_divergent(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %g
  %tbl = load ptr, ptr %pt, align 8
  %has = icmp ne ptr %tbl, null
  br i1 %has, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ 0, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_float(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %vf = sitofp i32 %va to float
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %g
  %tbl = load ptr, ptr %pt, align 8
  %has = icmp ne ptr %tbl, null
  br i1 %has, label %call, label %latch
call:
  %r = call float @__zemyx_indirect_call_h(ptr %tbl, float %vf) #6
  br label %latch
latch:
  %x = phi float [ %r, %call ], [ -1.0, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_uniform(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %tbl = load ptr, ptr %tables, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_uniform_masked(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %tbl = load ptr, ptr %tables, align 8
  %odd = and i32 %va, 1
  %isodd = icmp ne i32 %odd, 0
  br i1 %isodd, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ -5, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_odd_lanes(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %g
  %tbl = load ptr, ptr %pt, align 8
  %has = icmp ne ptr %tbl, null
  %lane = and i32 %i, 1
  %oddlane = icmp ne i32 %lane, 0
  %go = and i1 %has, %oddlane
  br i1 %go, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ -3, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_lanes_1_2(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %g
  %tbl = load ptr, ptr %pt, align 8
  %has = icmp ne ptr %tbl, null
  %lane = add i32 %i, -1
  %mid = icmp ult i32 %lane, 2
  %go = and i1 %has, %mid
  br i1 %go, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ -3, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_void(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %g
  %tbl = load ptr, ptr %pt, align 8
  %has = icmp ne ptr %tbl, null
  br i1 %has, label %call, label %latch
call:
  call void @__zemyx_indirect_call_g(ptr %tbl, i32 %va) #5
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Two tables every lane shares, tables[0] and tables[1], each lane picking
; one by its element's lowest bit, called where the table is not null;
; "indirect_picked_masked" calls only where bit 1 is set too, and writes -3
; elsewhere.
define void @indirect_picked(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %t0 = load ptr, ptr %tables, align 8
  %p1 = getelementptr inbounds ptr, ptr %tables, i64 1
  %t1 = load ptr, ptr %p1, align 8
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %odd = icmp ne i32 %bit, 0
  %tbl = select i1 %odd, ptr %t1, ptr %t0
  %has = icmp ne ptr %tbl, null
  br i1 %has, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ 0, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Tables read from constant arrays of two at the element's lowest bit:
; A B, A A, and A null (called where the table is not null).
@pairAB = constant [2 x ptr] [ptr @fA, ptr @fB]
@pairAA = constant [2 x ptr] [ptr @fA, ptr @fA]
@pairAnull = constant [2 x ptr] [ptr @fA, ptr null]
define void @indirect_constant_pair(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %idx = zext i32 %bit to i64
  %pt = getelementptr inbounds [2 x ptr], ptr @pairAB, i64 0, i64 %idx
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @indirect_constant_same(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %idx = zext i32 %bit to i64
  %pt = getelementptr inbounds ptr, ptr @pairAA, i64 %idx
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @indirect_constant_null(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %idx = zext i32 %bit to i64
  %pt = getelementptr inbounds [2 x ptr], ptr @pairAnull, i64 0, i64 %idx
  %tbl = load ptr, ptr %pt, align 8
  %has = icmp ne ptr %tbl, null
  br i1 %has, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ 0, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; One table for the whole group, read from @pairAB at bit 3 of the base
; (A and B on alternate groups); and a select, by the element's lowest bit,
; between the tables read there at that bit and at the other one.
define void @indirect_shared_pair(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %grp = lshr i64 %base, 3
  %idx = and i64 %grp, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds [2 x ptr], ptr @pairAB, i64 0, i64 %idx
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @indirect_picked_pair(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %grp = lshr i64 %base, 3
  %idx = and i64 %grp, 1
  %other = xor i64 %idx, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %odd = icmp ne i32 %bit, 0
  %pe = getelementptr inbounds [2 x ptr], ptr @pairAB, i64 0, i64 %idx
  %te = load ptr, ptr %pe, align 8
  %po1 = getelementptr inbounds ptr, ptr @pairAB, i64 %other
  %to = load ptr, ptr %po1, align 8
  %tbl = select i1 %odd, ptr %to, ptr %te
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The same over the %n elements of a whole run, with the index every lane
; of the run shares (bit 0 of %base): the loop's pick does not change.
define void @indirect_shared_pair_loop(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %idx = and i64 %base, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %g = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds [2 x ptr], ptr @pairAB, i64 0, i64 %idx
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @indirect_picked_pair_loop(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %idx = and i64 %base, 1
  %other = xor i64 %idx, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %g = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %even = icmp eq i32 %bit, 0
  %pe = getelementptr inbounds [2 x ptr], ptr @pairAB, i64 0, i64 %idx
  %te = load ptr, ptr %pe, align 8
  %po1 = getelementptr inbounds ptr, ptr @pairAB, i64 %other
  %to = load ptr, ptr %po1, align 8
  %tbl = select i1 %even, ptr %te, ptr %to
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indirect_picked_masked(ptr %a, ptr %tables, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %t0 = load ptr, ptr %tables, align 8
  %p1 = getelementptr inbounds ptr, ptr %tables, i64 1
  %t1 = load ptr, ptr %p1, align 8
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %bit = and i32 %va, 1
  %odd = icmp ne i32 %bit, 0
  %tbl = select i1 %odd, ptr %t1, ptr %t0
  %has = icmp ne ptr %tbl, null
  %on.bit = and i32 %va, 2
  %on = icmp ne i32 %on.bit, 0
  %go = and i1 %on, %has
  br i1 %go, label %call, label %latch
call:
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #4
  br label %latch
latch:
  %x = phi i32 [ %r, %call ], [ -3, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %x, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i8 @llvm.ctpop.i8(i8)
declare i32 @llvm.vector.reduce.add.v8i32(<8 x i32>)

attributes #4 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_f,_ZGVbM8v___zemyx_indirect_call_f" }
attributes #5 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_g,_ZGVbM8v___zemyx_indirect_call_g" }
attributes #6 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_h,_ZGVbM8v___zemyx_indirect_call_h" }
)";

/// Regions the all-zero bypass skips when no lane of their mask is active:
/// a costly block whose value a blend reads after it, a divergent inner
/// loop, nested regions, and (without the advanced optimisations) a block
/// the branch weights hint as rarely taken. Lane g runs the regions when
/// b[g] says so; whole groups of lanes may leave them all off.
const char *const BypassKernels = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @sparse_heavy(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %bit = and i32 %vb, 1
  %on = icmp ne i32 %bit, 0
  br i1 %on, label %heavy, label %join
heavy:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, 7.0
  %x5 = fmul float %x4, %x3
  %x6 = fdiv float %x5, 11.0
  %x7 = fadd float %x6, %x1
  %x8 = fdiv float %x7, 13.0
  %x9 = fmul float %x8, %x2
  %x10 = fdiv float %x9, 17.0
  br label %join
join:
  %r = phi float [ %x10, %heavy ], [ %va, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @masked_inner(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %cnt = lshr i32 %vb, 1
  %on = icmp ne i32 %cnt, 0
  br i1 %on, label %inner.ph, label %join
inner.ph:
  br label %inner
inner:
  %j = phi i32 [ 0, %inner.ph ], [ %j.next, %inner ]
  %acc = phi float [ %va, %inner.ph ], [ %acc.next, %inner ]
  %jf = sitofp i32 %j to float
  %m = fmul float %acc, 0.5
  %acc.next = fadd float %m, %jf
  %j.next = add nuw nsw i32 %j, 1
  %more = icmp ult i32 %j.next, %cnt
  br i1 %more, label %inner, label %inner.exit
inner.exit:
  %acc.lcssa = phi float [ %acc.next, %inner ]
  br label %join
join:
  %r = phi float [ %acc.lcssa, %inner.exit ], [ %va, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @nested(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %g
  %bit = and i32 %vb, 1
  %on = icmp ne i32 %bit, 0
  br i1 %on, label %outer, label %join
outer:
  %y1 = fdiv float %va, 3.0
  %y2 = fmul float %y1, %y1
  %y3 = fdiv float %y2, 5.0
  %y4 = fadd float %y3, %va
  %y5 = fdiv float %y4, 9.0
  store float %y5, ptr %po, align 4
  %bit2 = and i32 %vb, 2
  %on2 = icmp ne i32 %bit2, 0
  br i1 %on2, label %deep, label %outer.end
deep:
  %z1 = fdiv float %y5, 3.0
  %z2 = fmul float %z1, %y4
  %z3 = fdiv float %z2, 7.0
  %z4 = fadd float %z3, %y2
  %z5 = fdiv float %z4, 11.0
  %z6 = fmul float %z5, %z1
  %z7 = fdiv float %z6, 13.0
  br label %outer.end
outer.end:
  %w = phi float [ %z7, %deep ], [ %y5, %outer ]
  %w2 = fdiv float %w, 19.0
  %w3 = fmul float %w2, %w
  %w4 = fdiv float %w3, 23.0
  store float %w4, ptr %po, align 4
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hinted(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %bit = and i32 %vb, 1
  %on = icmp ne i32 %bit, 0
  br i1 %on, label %rare, label %join, !prof !0
rare:
  %x1 = fdiv float %va, 3.0
  %x2 = fmul float %x1, %va
  %x3 = fadd float %x2, 1.0
  br label %join
join:
  %r = phi float [ %x3, %rare ], [ %va, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "advanced-optim"="true" }
!0 = !{!"branch_weights", i32 1, i32 1000}
)";

/// Every lane a condition lets through calls this once.
extern "C" uint32_t hostHash(uint32_t X) { return X * 2654435761u ^ (X >> 7); }

/// The scalar forms of the built-ins the masked-call kernels declare, as
/// the library defines them: a square root, and an unsigned division that
/// traps on a zero divisor.
extern "C" float hostSqrt(float X) { return std::sqrt(X); }
extern "C" uint32_t hostUdiv(uint32_t X, uint32_t D) { return X / D; }

/// Stands for the sine and cosine of the fpbuiltin family: two results,
/// written through the pointers given, that tell the lanes apart.
extern "C" void hostSinCos(float X, float *Sin, float *Cos) {
  *Sin = X * 3.0f + 1.0f;
  *Cos = X - 2.0f;
}

/// Sine and cosine through pointers that do not address consecutive lanes:
/// every second element, one place for all lanes (the last iteration
/// wins), and an index each lane reads (lanes may meet). The count, 40, is
/// known: the scalar remainder is not made for loops with private memory.
const char *const IndirectArgumentKernels = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.fpbuiltin.sincos.f32(float, ptr, ptr)

define void @interleaved(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %g2 = shl nuw i64 %g, 1
  %ps = getelementptr inbounds float, ptr %out, i64 %g2
  %pc = getelementptr inbounds float, ptr %ps, i64 1
  call void @llvm.fpbuiltin.sincos.f32(float %x, ptr %ps, ptr %pc)
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, 40
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @one_place(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %pc = getelementptr inbounds float, ptr %out, i64 1
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  call void @llvm.fpbuiltin.sincos.f32(float %x, ptr %out, ptr %pc)
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, 40
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @indexed(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %k = load i32, ptr %pb, align 4
  %k6 = and i32 %k, 15
  %ke = zext i32 %k6 to i64
  %ps = getelementptr inbounds float, ptr %out, i64 %ke
  %gc = add nuw i64 %g, 16
  %pc = getelementptr inbounds float, ptr %out, i64 %gc
  call void @llvm.fpbuiltin.sincos.f32(float %x, ptr %ps, ptr %pc)
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, 40
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

/// Built-ins called under divergent conditions, declared as the built-in
/// library's are when the vectoriser runs (Clang's default `convergent`
/// included), with the unmasked variants the SIMD clone attaches. The
/// square root may run on every lane: its variant is called once when some
/// lane is on, also on the NaN, negative and infinite values of the lanes
/// that are off; the nested kernel takes it under two masks. The division
/// variant, defined here as the library's is, divides by 1 where the
/// divisor is 0: it too is called once on every lane, the zero divisors of
/// the lanes that are off included.
const char *const MaskedCallKernels = R"IR(
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @_Z4sqrtf(float) #0
declare i32 @_Z4udivjj(i32, i32) #1
declare <8 x float> @llvm.sqrt.v8f32(<8 x float>)

define <8 x float> @_Z4sqrtDv8_f(<8 x float> %x) #1 {
  %r = call <8 x float> @llvm.sqrt.v8f32(<8 x float> %x)
  ret <8 x float> %r
}

define <8 x i32> @_Z4udivDv8_jS_(<8 x i32> %x, <8 x i32> %d) #1 {
  %zero = icmp eq <8 x i32> %d, zeroinitializer
  %safe = select <8 x i1> %zero, <8 x i32> splat (i32 1), <8 x i32> %d
  %q = udiv <8 x i32> %x, %safe
  ret <8 x i32> %q
}

define void @guarded_sqrt(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %then, label %else
then:
  %s = call float @_Z4sqrtf(float %x) #2
  %sk = fmul float %s, 1.5
  br label %join
else:
  %sq = fmul float %x, %x
  br label %join
join:
  %v = phi float [ %sk, %then ], [ %sq, %else ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @nested_sqrt(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %x = load float, ptr %pa, align 4
  %y = load float, ptr %pb, align 4
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %outer, label %join
outer:
  %s = call float @_Z4sqrtf(float %x) #2
  %c2 = fcmp olt float %y, %s
  br i1 %c2, label %inner, label %join
inner:
  %r = call float @_Z4sqrtf(float %y) #2
  %rs = fadd float %r, %s
  br label %join
join:
  %v = phi float [ %rs, %inner ], [ %s, %outer ], [ -1.0, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @guarded_udiv(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pa, align 4
  %d = load i32, ptr %pb, align 4
  %c = icmp ne i32 %d, 0
  br i1 %c, label %then, label %join
then:
  %q = call i32 @_Z4udivjj(i32 %x, i32 %d) #3
  br label %join
join:
  %v = phi i32 [ %q, %then ], [ 7, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { convergent nounwind willreturn memory(none) }
attributes #1 = { nounwind willreturn memory(none) }
attributes #2 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8v__Z4sqrtf(_Z4sqrtDv8_f)" }
attributes #3 = { nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z4udivjj(_Z4udivDv8_jS_)" }
)IR";

using KernelFn = void(void *, void *, void *, int32_t, int64_t);

/// Whether `I` is a PHI of the vector loop's header holding a vector of
/// other than 64-bit integers: an accumulator of a reduction, where the
/// index's vector is of i64.
bool isAccumulatorPhi(const Instruction &I) {
  auto *VT = dyn_cast<VectorType>(I.getType());
  return isa<PHINode>(I) && VT && !VT->getElementType()->isIntegerTy(64) &&
         I.getParent()->getName() == "vector.body";
}


/// One loop with two reductions, a sum of `a` and a product of `b`, kept
/// in out[0] and out[1]: two chains through the same merged loops.
std::string twoChainsKernel(unsigned VF, unsigned UF) {
  std::string S = R"(
define void @two(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %sp = alloca i32
  %pp = alloca float
  %o1 = getelementptr inbounds float, ptr %out, i64 1
  %s0 = load i32, ptr %out
  store i32 %s0, ptr %sp
  %p0 = load float, ptr %o1
  store float %p0, ptr %pp
  %ne = sext i32 %n to i64
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1), "QUAL.OMP.REDUCTION.MUL:TYPED"(ptr %pp, float 0.0, i32 1) ]
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  %st = load i32, ptr %sp
  %pt = load float, ptr %pp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = phi float [ %pt, %ph ], [ %p.next, %loop ]
  %g = add nuw i64 %base, %i
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %s.next = add i32 %s, %va
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %p.next = fmul reassoc float %p, %vb
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done, !llvm.loop !2
done:
  %s.l = phi i32 [ %s.next, %loop ]
  %p.l = phi float [ %p.next, %loop ]
  store i32 %s.l, ptr %sp
  store float %p.l, ptr %pp
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %out
  %q = load float, ptr %pp
  store float %q, ptr %o1
  ret void
}

!2 = distinct !{!2, !3}
!3 = !{!"llvm.loop.unroll.count", i32 @UF@}
)";
  for (auto [Key, Value] : {std::pair<const char *, unsigned>{"@VF@", VF}, {"@UF@", UF}})
    for (size_t At; (At = S.find(Key)) != std::string::npos;)
      S.replace(At, 4, std::to_string(Value));
  return S;
}

/// Per function of `M`: the lanes of its vector remainder (the vector
/// loop besides "vector.body", by its widest header phi; 0 without one),
/// and its reductions of a vector to a scalar whose result is used.
struct ChainShape {
  unsigned RemainderVF = 0;
  unsigned Reduces = 0;
};

StringMap<ChainShape> chainShapes(const Module &M) {
  StringMap<ChainShape> Shapes;
  for (const Function &F : M) {
    if (F.isDeclaration())
      continue;
    ChainShape &S = Shapes[F.getName()];
    DominatorTree DT(const_cast<Function &>(F));
    LoopInfo LI(DT);
    for (const Loop *L : LI.getLoopsInPreorder())
      if (L->getHeader()->getName() != "vector.body")
        for (const PHINode &Phi : L->getHeader()->phis())
          if (auto *VT = dyn_cast<FixedVectorType>(Phi.getType()))
            S.RemainderVF = std::max(S.RemainderVF, VT->getNumElements());
    S.Reduces = count_if(instructions(F), [](const Instruction &I) {
      auto *Call = dyn_cast<CallInst>(&I);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      return Callee && Callee->getName().starts_with("llvm.vector.reduce.") && !I.use_empty();
    });
  }
  return Shapes;
}

struct Compiled : vpo_test::HostJitModule {
  /// The functions that call a vector variant (a function named "..._vec",
  /// or a built-in mangled with a vector parameter).
  std::vector<std::string> VariantCallers;
  /// Per function, its reduction accumulators in the vector loop.
  StringMap<unsigned> Accumulators;
  /// The functions whose remainder came with the vector loop from one
  /// merged plan, which names the check after the vector loop
  /// "remtc.check"; and those whose remainder the generator resumed
  /// itself, comparing in "remtc.cmp".
  std::vector<std::string> Merged, OwnRemainder;
  /// The functions holding a scalar peel: a copy of the source loop, whose
  /// values carry the suffix ".sl.clone" where the source loop is the scalar
  /// remainder too, else ".peel".
  std::vector<std::string> Peeled;
  /// The functions holding a vector loop besides "vector.body" and not
  /// masked: a non-masked vector remainder.
  std::vector<std::string> VectorRemainders;
  StringMap<ChainShape> Chains;
  /// The functions whose main loop, or whose remainder, runs under a lane
  /// mask to the end of the count: its latch leaves on an all-zero test.
  std::vector<std::string> MaskedMains, MaskedRemainders;
  /// Per function, the names of the functions it calls.
  StringMap<std::vector<std::string>> Callees;
  /// The functions that still run their source loop (a loop whose header
  /// is the block "loop"): a scalar remainder, in a vector build.
  std::vector<std::string> SourceLoops;
  /// Per function, its loops besides "vector.body" that run under a lane
  /// mask to the end of their count: a masked peel, a masked remainder.
  StringMap<unsigned> OtherMaskedLoops;
  /// Per function, its wide loads of strided-access groups ("vls.load").
  StringMap<unsigned> GroupLoads;
  /// The functions holding a vector call's boolean lanes cut from its
  /// bytes: a truncation to booleans named after the call ("<call>.trunc").
  std::vector<std::string> BooleanResults;
  /// The functions holding a loop versioned on a table pick: a copy of the
  /// loop whose blocks carry ".pick.false".
  std::vector<std::string> PickVersioned;
};

/// Whether `I` branches on an all-zero test of a lane mask: "icmp eq
/// (bitcast <N x i1> to iN), 0", the lowering of the plan's all-zero check.
bool isAllZeroBranch(const Instruction &I) {
  auto *Br = dyn_cast<BranchInst>(&I);
  auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
  if (!Cmp || Cmp->getPredicate() != CmpInst::ICMP_EQ || !match(Cmp->getOperand(1), m_Zero()))
    return false;
  auto *Cast = dyn_cast<BitCastInst>(Cmp->getOperand(0));
  auto *MaskTy = Cast ? dyn_cast<FixedVectorType>(Cast->getSrcTy()) : nullptr;
  return MaskTy && MaskTy->getElementType()->isIntegerTy(1);
}

/// Whether `F`'s main vector loop ("vector.body") leaves through its latch
/// on an all-zero test of a lane mask, and how many of its other loops do.
void findMaskedLoops(const Function &F, bool &Main, unsigned &Others) {
  Main = false;
  Others = 0;
  auto &G = const_cast<Function &>(F);
  if (G.isDeclaration())
    return;
  DominatorTree DT(G);
  LoopInfo LI(DT);
  for (const Loop *L : LI.getLoopsInPreorder()) {
    const BasicBlock *Latch = L->getLoopLatch();
    if (!Latch || !isAllZeroBranch(*Latch->getTerminator()))
      continue;
    if (L->getHeader()->getName() == "vector.body")
      Main = true;
    else
      ++Others;
  }
}

bool isAllZeroBranch(const Instruction &I);

/// Whether `F` has a loop whose header holds a vector PHI, that is not the
/// main vector loop's "vector.body" and does not run under a lane mask to
/// the end of the count: a non-masked vector remainder.
bool hasSecondVectorLoop(const Function &F) {
  auto &G = const_cast<Function &>(F);
  if (G.isDeclaration())
    return false;
  DominatorTree DT(G);
  LoopInfo LI(DT);
  for (const Loop *L : LI.getLoopsInPreorder()) {
    const BasicBlock *H = L->getHeader();
    const BasicBlock *Latch = L->getLoopLatch();
    if (H->getName() != "vector.body" && !(Latch && isAllZeroBranch(*Latch->getTerminator())) &&
        any_of(H->phis(), [](const PHINode &Phi) { return Phi.getType()->isVectorTy(); }))
      return true;
  }
  return false;
}

/// `Source` parsed for the host, with "vplan-vec" run when `Vectorise`, in
/// a JIT of its own; the target library information knows
/// `VectorFunctions`. `VectorPipeline`, when given, replaces the vector
/// build's passes.
Compiled compile(bool Vectorise, const char *Source = Kernels,
                 ArrayRef<VecDesc> VectorFunctions = {}, const char *VectorPipeline = nullptr) {
  // The scalar build keeps its lane loops; both lose the directives.
  const char *Pipeline = Vectorise
                             ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                             : "function(vpo-cfg-restructuring,vpo-directive-cleanup)";
  if (Vectorise && VectorPipeline)
    Pipeline = VectorPipeline;
  const vpo_test::HostSymbol Host[] = {
      {"host_hash", orc::ExecutorAddr::fromPtr(&hostHash)},
      {"llvm.fpbuiltin.sincos.f32", orc::ExecutorAddr::fromPtr(&hostSinCos)},
      {"sincosf", orc::ExecutorAddr::fromPtr(&::sincosf)},
      {"sincos", orc::ExecutorAddr::fromPtr(&::sincos)},
      {"sinf", orc::ExecutorAddr::fromPtr(&::sinf)},
      {"_Z4sqrtf", orc::ExecutorAddr::fromPtr(&hostSqrt)},
      {"_Z4udivjj", orc::ExecutorAddr::fromPtr(&hostUdiv)}};
  std::vector<std::string> VariantCallers, Merged, OwnRemainder, Peeled, VectorRemainders,
      MaskedMains, MaskedRemainders, SourceLoops, BooleanResults, PickVersioned;
  StringMap<unsigned> Accumulators;
  StringMap<ChainShape> Chains;
  StringMap<std::vector<std::string>> Callees;
  StringMap<unsigned> OtherMaskedLoops, GroupLoads;
  Compiled C{vpo_test::compileForHost(Source, Pipeline, Host, [&](const Module &M) {
    auto Holds = [](const Function &F, StringRef Name) {
      return any_of(instructions(F), [&](const Instruction &I) { return I.getName() == Name; });
    };
    for (const Function &F : M) {
      if (Holds(F, "remtc.check"))
        Merged.push_back(F.getName().str());
      if (Holds(F, "remtc.cmp"))
        OwnRemainder.push_back(F.getName().str());
      if (any_of(instructions(F),
                 [](const Instruction &I) {
                   return I.getName().ends_with(".peel") || I.getName().ends_with(".sl.clone");
                 }))
        Peeled.push_back(F.getName().str());
      if (hasSecondVectorLoop(F))
        VectorRemainders.push_back(F.getName().str());
      bool MaskedMain;
      unsigned MaskedOthers;
      findMaskedLoops(F, MaskedMain, MaskedOthers);
      if (MaskedMain)
        MaskedMains.push_back(F.getName().str());
      if (MaskedOthers)
        MaskedRemainders.push_back(F.getName().str());
      OtherMaskedLoops[F.getName()] = MaskedOthers;
      if (!F.isDeclaration()) {
        DominatorTree DT(const_cast<Function &>(F));
        LoopInfo LI(DT);
        if (any_of(LI.getLoopsInPreorder(),
                   [](const Loop *L) { return L->getHeader()->getName() == "loop"; }))
          SourceLoops.push_back(F.getName().str());
      }
    }
    for (const Function &F : M)
      Accumulators[F.getName()] = count_if(instructions(F), [](const Instruction &I) {
        return isAccumulatorPhi(I);
      });
    for (const Function &F : M)
      GroupLoads[F.getName()] = count_if(instructions(F), [](const Instruction &I) {
        return I.getName().starts_with("vls.load");
      });
    for (const Function &F : M)
      if (any_of(instructions(F), [](const Instruction &I) {
            auto *Call = dyn_cast<CallInst>(&I);
            Function *Callee = Call ? Call->getCalledFunction() : nullptr;
            return Callee && (Callee->getName().ends_with("_vec") ||
                              Callee->getName().contains("Dv8_"));
          }))
        VariantCallers.push_back(F.getName().str());
    for (const Function &F : M)
      if (any_of(instructions(F), [](const Instruction &I) {
            auto *Cut = dyn_cast<TruncInst>(&I);
            auto *Call = Cut ? dyn_cast<CallInst>(Cut->getOperand(0)) : nullptr;
            return Call && Call->getType()->isVectorTy() && Call->hasName() &&
                   Cut->getType()->getScalarType()->isIntegerTy(1) &&
                   Cut->getName() == (Call->getName() + ".trunc").str();
          }))
        BooleanResults.push_back(F.getName().str());
    Chains = chainShapes(M);
    for (const Function &F : M)
      if (any_of(F, [](const BasicBlock &BB) { return BB.getName().ends_with(".pick.false"); }))
        PickVersioned.push_back(F.getName().str());
    for (const Function &F : M)
      for (const Instruction &I : instructions(F))
        if (auto *Call = dyn_cast<CallInst>(&I); Call && Call->getCalledFunction())
          Callees[F.getName()].push_back(Call->getCalledFunction()->getName().str());
  }, VectorFunctions), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  C.VariantCallers = std::move(VariantCallers);
  C.Accumulators = std::move(Accumulators);
  C.Merged = std::move(Merged);
  C.OwnRemainder = std::move(OwnRemainder);
  C.Peeled = std::move(Peeled);
  C.VectorRemainders = std::move(VectorRemainders);
  C.Chains = std::move(Chains);
  C.MaskedMains = std::move(MaskedMains);
  C.MaskedRemainders = std::move(MaskedRemainders);
  C.Callees = std::move(Callees);
  C.SourceLoops = std::move(SourceLoops);
  C.OtherMaskedLoops = std::move(OtherMaskedLoops);
  C.GroupLoads = std::move(GroupLoads);
  C.BooleanResults = std::move(BooleanResults);
  C.PickVersioned = std::move(PickVersioned);
  return C;
}

KernelFn *lookup(vpo_test::HostJitModule &C, const char *Name) {
  Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
  if (!Addr) {
    consumeError(Addr.takeError());
    return nullptr;
  }
  return Addr->toPtr<KernelFn *>();
}

/// Runs each named kernel of the unrolled table's form, left scalar and
/// vectorised, over counts 0 to MaxN from every base 0 to VF + 1 elements
/// past a 64-byte boundary, with a start that is no identity (a word for
/// the integers, a small float for the sums): the two must write the same,
/// and the words around what a loop writes must stay.
/// Runs each named element-wise kernel, left scalar and vectorised, over
/// counts 0 to MaxN from every base 0 to MaxBase elements past a 64-byte
/// boundary: the two must write the same, and the words around what a loop
/// writes must stay. Every kernel but "stride3" must have vectorised: an
/// induction of step 3 is not the normalised counter the vector loop
/// needs, so that loop stays scalar and must still compute the same.
void expectElementKernelsAgree(Compiled &Scalar, Compiled &Vector, ArrayRef<const char *> Names,
                               int32_t MaxN, int64_t MaxBase, unsigned Seed,
                               const std::string &At) {
  const size_t Size = size_t(MaxBase + MaxN + 16);
  std::mt19937 Random(Seed);
  alignas(64) uint32_t A[128], B[128];
  ASSERT_LE(Size, std::size(A));
  for (size_t K = 0; K < Size; ++K) {
    A[K] = Random();
    B[K] = Random();
  }
  for (const char *Name : Names) {
    if (std::string(Name) != "stride3") {
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At;
    }
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    for (int32_t N = 0; N <= MaxN; ++N)
      for (int64_t Base = 0; Base <= MaxBase; ++Base) {
        alignas(64) uint32_t OutS[128], OutV[128];
        std::fill(std::begin(OutS), std::end(OutS), 0x7f7f7f7fu);
        std::fill(std::begin(OutV), std::end(OutV), 0x7f7f7f7fu);
        S(A, B, OutS, N, Base);
        V(A, B, OutV, N, Base);
        EXPECT_EQ(0, std::memcmp(OutS, OutV, sizeof OutS))
            << Name << At << ", n " << N << ", base " << Base;
      }
  }
}

/// Runs the byte kernel, left scalar and vectorised, over counts 0 to 31
/// from every byte offset 0 to 63 past a 64-byte boundary: the two must
/// write the same, and the bytes around what a loop writes must stay.
void expectByteKernelsAgree(KernelFn *S, KernelFn *V, unsigned Seed, const std::string &At) {
  alignas(64) uint8_t In[256], OutS[256], OutV[256];
  std::mt19937 Random(Seed);
  for (uint8_t &Byte : In)
    Byte = uint8_t(Random());
  for (int32_t N = 0; N < 32; ++N)
    for (size_t Offset = 0; Offset < 64; ++Offset) {
      std::memset(OutS, 0x7f, sizeof OutS);
      std::memset(OutV, 0x7f, sizeof OutV);
      S(In + Offset, nullptr, OutS + Offset, N, 0);
      V(In + Offset, nullptr, OutV + Offset, N, 0);
      EXPECT_EQ(0, std::memcmp(OutS, OutV, sizeof OutS)) << At << "n " << N << ", offset " << Offset;
    }
}

/// A narrow-counter kernel of `EdgeKernels` and the counts it runs with:
/// `N` for the 32-bit and narrower counters, `N64` for the 64-bit ones.
struct CounterCase {
  const char *Name;
  int32_t N;
  int64_t N64;
};

/// Runs each case's kernel in both builds over one random input of 64 Ki
/// words (plus a margin), from output words filled with a guard pattern:
/// every word, written or not, must come out equal.
void expectCounterCasesAgree(Compiled &Scalar, Compiled &Vector, ArrayRef<CounterCase> Cases,
                             uint32_t Seed) {
  constexpr size_t Words = 65536 + 64;
  std::mt19937 Random(Seed);
  std::vector<uint32_t> A(Words);
  for (uint32_t &W : A)
    W = Random();
  for (const CounterCase &C : Cases) {
    KernelFn *S = lookup(Scalar, C.Name), *V = lookup(Vector, C.Name);
    ASSERT_TRUE(S && V) << C.Name;
    std::vector<uint32_t> OutS(Words, 0x7f7f7f7fu), OutV(Words, 0x7f7f7f7fu);
    S(A.data(), nullptr, OutS.data(), C.N, C.N64);
    V(A.data(), nullptr, OutV.data(), C.N, C.N64);
    EXPECT_TRUE(OutS == OutV) << C.Name << ", n " << C.N << ", n64 " << C.N64;
  }
}

void expectTableKernelsAgree(Compiled &Scalar, Compiled &Vector, ArrayRef<std::string> Names,
                             unsigned VF, int32_t MaxN, unsigned Seed, const std::string &At) {
  const int64_t MaxBase = VF + 1;
  const size_t Words = size_t(MaxBase + MaxN + 16);
  std::mt19937 Random(Seed);
  std::vector<uint32_t> A(Words), B(Words);
  for (size_t K = 0; K < Words; ++K) {
    A[K] = Random();
    float F = float(int32_t(Random() % 2001) - 1000);
    std::memcpy(&B[K], &F, 4);
  }
  for (const std::string &Name : Names) {
    KernelFn *S = lookup(Scalar, Name.c_str()), *V = lookup(Vector, Name.c_str());
    ASSERT_TRUE(S && V) << Name;
    for (int32_t N = 0; N <= MaxN; ++N)
      for (int64_t Base = 0; Base <= MaxBase; ++Base) {
        std::vector<uint32_t> OutS(Words, 0x7f7f7f7fu);
        const float Start = float(N) - 7.0f;
        if (Name.front() == 'f')
          std::memcpy(&OutS[0], &Start, 4);
        else
          OutS[0] = 0x12345u + uint32_t(N);
        std::vector<uint32_t> OutV(OutS);
        S(A.data(), B.data(), OutS.data(), N, Base);
        V(A.data(), B.data(), OutV.data(), N, Base);
        EXPECT_TRUE(OutS == OutV) << Name << At << ", n " << N << ", base " << Base;
      }
  }
}

class CodeGenLLVMJit : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
  }
};

/// The test's exp variant computes the scalar function's x * x, then adds 1:
/// the first `N` words of `Out`, as floats, get 1 added.
static void addOneToEachFloat(std::vector<uint32_t> &Out, size_t N) {
  for (size_t K = 0; K < N; ++K) {
    float F;
    std::memcpy(&F, &Out[K], 4);
    F += 1.0f;
    std::memcpy(&Out[K], &F, 4);
  }
}

TEST_F(CodeGenLLVMJit, VectorLaneLoopsComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Scalar = compile(false), Vector = compile(true);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  const char *const Names[] = {"add",     "guarded", "reversed",      "divide",       "gather",
                               "math",    "diamond", "private_array", "private_rows",
                               "uniform_store", "aggregate", "uniform_inner", "divergent_inner",
                               "variant", "liveout", "exact_math", "byval", "uniform_divide",
                               "break_inner", "nest3", "inclusive", "bool_variant",
                               "pointer_count", "float_linear",
                               "float_linear_var"};
  for (const char *Name : Names)
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
  EXPECT_TRUE(is_contained(Vector.VariantCallers, "variant")) << "the variant is not called";
  EXPECT_TRUE(is_contained(Vector.VariantCallers, "exact_math")) << "the vector mad is not called";
  EXPECT_TRUE(is_contained(Vector.VariantCallers, "byval")) << "the by-value variant is not called";
  // The boolean variant takes its booleans as bytes and gives them back
  // cut to booleans again.
  EXPECT_TRUE(is_contained(Vector.VariantCallers, "bool_variant")) << "the bool variant is not called";
  EXPECT_TRUE(is_contained(Vector.BooleanResults, "bool_variant")) << "no f.trunc in bool_variant";
  // Seven iterations at 8 lanes run in one masked loop.
  EXPECT_TRUE(is_contained(Vector.MaskedMains, "short")) << "short was not masked";
  // A float variant is called whatever its own rounding; turned off, its
  // loop stays scalar. (An inclusive latch bound below the counter's
  // largest value is made exclusive first.)
  EXPECT_TRUE(is_contained(Vector.VariantCallers, "inexact_math")) << "the exp variant is not called";
  {
    vpo_test::OptionOverride<bool> FloatCalls("vplan-cg-float-variant-calls", false);
    EXPECT_TRUE(FloatCalls.found());
    Compiled Off = compile(true);
    ASSERT_TRUE(Off.Error.empty()) << Off.Error;
    EXPECT_FALSE(is_contained(Off.Vectorised, "inexact_math")) << "inexact_math was vectorised";
    EXPECT_TRUE(is_contained(Off.Vectorised, "exact_math")) << "exact_math stayed scalar";
  }

  // 1000 elements, 125 groups of 8 lanes; the guarded store stops inside
  // a group. Divisors are 0 or -1 (against INT_MIN) on every lane that does
  // not divide, never on one that does.
  constexpr int32_t N = 1000;
  std::mt19937 Random(20261228u);
  std::vector<uint32_t> A(N), B(N + 8);
  for (int32_t I = 0; I < N; ++I) {
    A[I] = Random();
    B[I] = Random() % 2001;
    if (I % 3 == 0) {
      B[I] = I % 2 ? 0u : ~0u;
      if (I % 2 == 0)
        A[I] = 0x80000000u;
    } else if (B[I] == 0 || B[I] == 1000) {
      B[I] = 7;
    } else {
      B[I] -= 1000;
    }
    if (I % 5 == 0) {
      float F = float(int32_t(Random() % 4000) - 2000) / 64.0f;
      std::memcpy(&A[I], &F, 4);
    }
  }
  std::vector<const char *> All(std::begin(Names), std::end(Names));
  All.insert(All.end(), {"inclusive", "short", "inexact_math"});
  for (const char *Name : All) {
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    std::vector<uint32_t> OutS(N + 1, 0x7f7f7f7fu), OutV(N + 1, 0x7f7f7f7fu);
    std::vector<uint32_t> BS(B), BV(B);
    const int32_t Limit = std::string(Name) == "guarded" ? N - 13 : N;
    for (int64_t Base = 0; Base < N; Base += 8) {
      S(A.data(), BS.data(), OutS.data(), Limit, Base);
      V(A.data(), BV.data(), OutV.data(), Limit, Base);
    }
    if (std::string(Name) == "inexact_math")
      addOneToEachFloat(OutS, N);
    EXPECT_EQ(0, std::memcmp(OutS.data(), OutV.data(), (N + 1) * 4)) << Name;
    EXPECT_EQ(0, std::memcmp(BS.data(), BV.data(), (N + 8) * 4)) << Name;
  }
}

// A uniform divisor of 0 (or -1 against INT_MIN) under a lane condition:
// with 0 no lane divides and the vector code must not trap either; the
// other divisors divide on the positive lanes alone.
TEST_F(CodeGenLLVMJit, UniformDivisorsOfZeroTrapOnNoLane) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Scalar = compile(false), Vector = compile(true);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  ASSERT_TRUE(is_contained(Vector.Vectorised, "uniform_divide"));
  KernelFn *S = lookup(Scalar, "uniform_divide"), *V = lookup(Vector, "uniform_divide");
  ASSERT_TRUE(S && V);
  constexpr int32_t N = 64;
  std::mt19937 Random(86u);
  std::vector<uint32_t> A(N);
  for (uint32_t &W : A)
    W = Random() % 5 == 0 ? 0x80000000u : Random();
  for (int32_t D : {0, -1, 1, 7, INT32_MIN}) {
    std::vector<uint32_t> OutS(N, 0x7f7f7f7fu), OutV(N, 0x7f7f7f7fu);
    for (int64_t Base = 0; Base < N; Base += 8) {
      S(A.data(), nullptr, OutS.data(), D, Base);
      V(A.data(), nullptr, OutV.data(), D, Base);
    }
    EXPECT_TRUE(OutS == OutV) << "divisor " << D;
  }
}

// The generator that follows the ScalVec analysis: every kernel computes
// what the scalar one does, whether it is vectorised or its plan is
// refused before any IR changes.
TEST_F(CodeGenLLVMJit, ScalVecDrivenGeneratorComputesWhatTheScalarLoopsDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Vector = [] {
    vpo_test::OptionOverride<bool> FollowScalVec("vplan-enable-sva-cg", true);
    EXPECT_TRUE(FollowScalVec.found());
    return compile(true);
  }();
  Compiled Scalar = compile(false);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  for (const char *Name : {"add", "guarded", "reversed", "gather", "math", "diamond",
                           "private_array", "uniform_inner", "divergent_inner", "variant",
                           "exact_math", "byval"})
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
  // Integer division has no vector form in this generator's table.
  EXPECT_FALSE(is_contained(Vector.Vectorised, "divide"));
  constexpr int32_t N = 1000;
  std::mt19937 Random(20261230u);
  std::vector<uint32_t> A(N), B(N + 8);
  for (int32_t I = 0; I < N; ++I) {
    A[I] = Random();
    B[I] = Random() % 2001;
    if (B[I] == 0 || B[I] == 1000)
      B[I] = 7;
    else
      B[I] -= 1000;
  }
  for (const char *Name : {"add", "guarded", "reversed", "divide", "gather", "math", "diamond",
                           "private_array", "uniform_store", "aggregate", "uniform_inner",
                           "divergent_inner", "variant", "liveout", "exact_math", "byval",
                           "inclusive", "short", "inexact_math"}) {
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    std::vector<uint32_t> OutS(N + 1, 0x7f7f7f7fu), OutV(N + 1, 0x7f7f7f7fu);
    std::vector<uint32_t> BS(B), BV(B);
    const int32_t Limit = std::string(Name) == "guarded" ? N - 13 : N;
    for (int64_t Base = 0; Base < N; Base += 8) {
      S(A.data(), BS.data(), OutS.data(), Limit, Base);
      V(A.data(), BV.data(), OutV.data(), Limit, Base);
    }
    if (std::string(Name) == "inexact_math")
      addOneToEachFloat(OutS, N);
    EXPECT_EQ(0, std::memcmp(OutS.data(), OutV.data(), (N + 1) * 4)) << Name;
    EXPECT_EQ(0, std::memcmp(BS.data(), BV.data(), (N + 8) * 4)) << Name;
  }
}

// Without the predicator, divergent branches and the divergent exit of an
// inner loop stay in the plan. The generator takes each branch on lane 0's
// condition, so such plans must be refused: the scalar code runs.
TEST_F(CodeGenLLVMJit, DivergentBranchesLeftInThePlanKeepTheScalarLoop) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  auto &Options = cl::getRegisteredOptions();
  auto It = Options.find("disable-vplan-predicator");
  ASSERT_NE(It, Options.end());
  auto *NoPredicator = static_cast<cl::opt<bool> *>(It->second);
  const bool Saved = NoPredicator->getValue();
  NoPredicator->setValue(true);
  Compiled Vector = compile(true);
  NoPredicator->setValue(Saved);
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  for (const char *Name : {"guarded", "diamond", "divergent_inner"})
    EXPECT_FALSE(is_contained(Vector.Vectorised, Name)) << Name << " was vectorised";
  // A loop without divergent branches is still lowered.
  EXPECT_TRUE(is_contained(Vector.Vectorised, "add"));
}

TEST_F(CodeGenLLVMJit, ScalarRemainderRunsTheIterationsTheVectorLoopLeaves) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Names[] = {"add",     "guarded", "pointer",    "stride3",
                               "iv_last", "exact",   "liveout_rt", "pointer_end"};
  for (unsigned VF : {4u, 8u}) {
    std::string Source = RemainderKernels;
    for (size_t At; (At = Source.find("@VF@")) != std::string::npos;)
      Source.replace(At, 4, std::to_string(VF));
    for (size_t At; (At = Source.find("@EXACT@")) != std::string::npos;)
      Source.replace(At, 7, std::to_string(2 * VF));
    Compiled Scalar = compile(false, Source.c_str()), Vector = compile(true, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    // The vector loop and its remainder come from one merged plan, but for
    // a counter read at its last iteration's value, whose remainder the
    // generator resumes itself.
    for (const char *Name : {"add", "guarded", "pointer", "liveout_rt"}) {
      EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << " at VF " << VF;
      EXPECT_FALSE(is_contained(Vector.OwnRemainder, Name)) << Name << " at VF " << VF;
    }
    EXPECT_FALSE(is_contained(Vector.Merged, "iv_last")) << "at VF " << VF;
    EXPECT_TRUE(is_contained(Vector.OwnRemainder, "iv_last")) << "at VF " << VF;
    // Trip counts 0 to 4 VF - 1 from every base 0 to VF + 1 elements past a
    // 64-byte boundary; the words around what a loop writes must stay.
    expectElementKernelsAgree(Scalar, Vector, Names, int32_t(3 * VF + VF - 1), VF + 1, VF,
                              " at VF " + std::to_string(VF));
  }
}

/// A lane loop whose value is divided by a run-time step (the kernel's `n`)
/// each iteration, from a start read at a[base]: lane k holds the start
/// divided by the step k times. A vector form built from powers of the
/// step would divide by 0 where they wrap (65536 squared in i32).
const char *const DivisionStepKernel = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @divide_step(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %base
  %start = load i32, ptr %pa, align 4
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %x = phi i32 [ %start, %entry ], [ %x.next, %loop ]
  %y = phi i32 [ %start, %entry ], [ %y.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  %s = add i32 %x, %y
  store i32 %s, ptr %po, align 4
  %x.next = udiv i32 %x, %n
  %y.next = sdiv i32 %y, %n
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)IR";

// Division by a step each iteration, in i32, at 4 and 8 lanes: whatever form
// the loop takes, every lane holds what the scalar loop computes and no
// lane divides by 0, for steps whose powers wrap to 0 or to other values.
TEST_F(CodeGenLLVMJit, DivisionStepsGiveEachLaneTheScalarQuotient) {
  const int32_t Steps[] = {65536, 3, 2, 1, -1, -65536, 7, int32_t(0x80000000u)};
  for (unsigned VF : {4u, 8u}) {
    std::string Source = DivisionStepKernel;
    for (size_t At; (At = Source.find("@VF@")) != std::string::npos;)
      Source.replace(At, 4, std::to_string(VF));
    Compiled Scalar = compile(false, Source.c_str()), Vector = compile(true, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    KernelFn *S = lookup(Scalar, "divide_step"), *V = lookup(Vector, "divide_step");
    ASSERT_TRUE(S && V);
    std::mt19937 Random(20270101u);
    std::vector<uint32_t> A(64);
    for (uint32_t &W : A)
      W = Random();
    A[0] = 0xffffffffu;
    A[8] = 0x80000000u;
    for (int32_t Step : Steps)
      for (int64_t Base = 0; Base + VF <= int64_t(A.size()); Base += VF) {
        // INT_MIN / -1 traps in the scalar loop as well.
        if (Step == -1 && A[Base] == 0x80000000u)
          continue;
        std::vector<uint32_t> OutS(A.size() + 1, 0x7f7f7f7fu), OutV(OutS);
        S(A.data(), nullptr, OutS.data(), Step, Base);
        V(A.data(), nullptr, OutV.data(), Step, Base);
        EXPECT_EQ(OutS, OutV) << "VF " << VF << ", step " << Step << ", base " << Base;
      }
  }
}

TEST_F(CodeGenLLVMJit, ScalarRemainderHoldsAtTheEdgesOfTheCounter) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Scalar = compile(false, EdgeKernels), Vector = compile(true, EdgeKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  // "range" and "down" count from a run-time start or downwards, not the
  // normalised counter the vector loop needs: the plan counts them with a
  // counter of its own. "const5" never fills a vector, and the exit of
  // "guard_exit" has a predecessor besides the loop: they may stay scalar,
  // and must still compute the same.
  for (const char *Name : {"wrap16", "ult16", "big64", "big32", "const13", "ult8_uf4", "ule_inc",
                           "slt_leaves_inc", "ule_phi", "range", "down", "step3_last"})
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
  // A vector iteration of 128 elements is past an 8-bit counter's reach.
  EXPECT_FALSE(is_contained(Vector.Vectorised, "ult8_uf8")) << "ult8_uf8 was vectorised";
  // The merged plan's first check copies the vector trip count, which is 0
  // for a count beyond the vector counter's reach.
  for (const char *Name : {"ult16", "ult8_uf4", "big64", "big32"})
    EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << " was not merged";
  const int64_t Past31 = (int64_t(1) << 31) + 3;
  const CounterCase Cases[] = {
      {"wrap16", 0, 0},
      // 0 is no iteration; 32767 is the counter's signed top, 32768 and
      // above only the source loop counts.
      {"ult16", 1, 0},      {"ult16", 7, 0},     {"ult16", 8, 0},     {"ult16", 9, 0},
      {"ult16", 32767, 0},  {"ult16", 32768, 0}, {"ult16", 32771, 0}, {"ult16", 65535, 0},
      // 64 elements per vector iteration: 63 runs the remainder alone, 127
      // is the counter's signed top; 128 elements are more than it holds.
      {"ult8_uf4", 63, 0},  {"ult8_uf4", 64, 0},  {"ult8_uf4", 127, 0}, {"ult8_uf4", 128, 0},
      {"ult8_uf4", 200, 0}, {"ult8_uf4", 255, 0},
      {"ult8_uf8", 127, 0}, {"ult8_uf8", 128, 0}, {"ult8_uf8", 255, 0},
      {"big64", 0, 9},      {"big64", 0, Past31},
      {"big32", 9, 0},      {"big32", int32_t(uint32_t(Past31)), 0},
      {"const13", 0, 0},    {"const5", 0, 0},
      {"range", 0, 13},     {"range", 3, 16},    {"range", 5, 5},     {"range", 7, 30},
      // Counted from a run-time start by a counter of the plan's own: one
      // iteration, one vector, a vector and one, none (start past the
      // end), and 64 Ki less two.
      {"range", 0, 1},      {"range", 1, 9},     {"range", 1, 10},    {"range", 9, 8},
      {"range", 2, 65536},
      {"down", 1, 0},       {"down", 9, 0},      {"down", 17, 0},     {"down", 65536, 0},
      {"guard_exit", 0, 0}, {"guard_exit", 9, 0}, {"guard_exit", 16, 0},
      // Inclusive bounds: m + 1 iterations, from one to a whole 64 Ki.
      {"ule_inc", 0, 0},    {"ule_inc", 7, 0},   {"ule_inc", 8, 0},   {"ule_inc", 15, 0},
      {"ule_inc", 16, 0},   {"ule_inc", 65535, 0},
      {"slt_leaves_inc", 0, 0}, {"slt_leaves_inc", 0, 2}, {"slt_leaves_inc", 0, 3},
      {"slt_leaves_inc", 0, 4}, {"slt_leaves_inc", 0, 4095},
      {"ule_phi", 0, 0},    {"ule_phi", 6, 0},   {"ule_phi", 8, 0},   {"ule_phi", 65534, 0},
      {"ule_any", 0, 0},    {"ule_any", 9, 0},   {"ule_any", 16, 0},
      {"step3_last", 0, 1}, {"step3_last", 0, 3}, {"step3_last", 0, 4}, {"step3_last", 0, 24},
      {"step3_last", 0, 25}, {"step3_last", 0, 26}, {"step3_last", 0, 1000},
      {"step3_last", 0, 65536},
  };
  expectCounterCasesAgree(Scalar, Vector, Cases, 65536u);
}

// Loops unrolled by the plan at UF 1, 2 and 4, at VF 4 and 8, with the
// source loop as their scalar remainder: element-wise stores, reductions
// with partial sums (integer, signed maximum, re-associable float) and
// with one serial accumulator (ordered float), and values read after the
// loop. Once more with partial sums off, where every reduction keeps one
// accumulator through all copies of the body.
TEST_F(CodeGenLLVMJit, UnrolledLoopsAndTheirRemaindersComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  auto &Options = cl::getRegisteredOptions();
  auto It = Options.find("vplan-enable-partial-sums");
  ASSERT_NE(It, Options.end());
  auto *PartialSums = static_cast<cl::opt<bool> *>(It->second);
  const bool Saved = PartialSums->getValue();
  // "ubypass": a costly divergent block (bypassed) in every unrolled copy.
  std::vector<std::string> Names = {"uadd", "ind_last", "ubypass"};
  for (const UnrollReduction &R : UnrollReductions)
    Names.push_back(R.Name);
  for (bool Partial : {true, false})
    for (unsigned VF : {4u, 8u})
      for (unsigned UF : {1u, 2u, 4u}) {
        std::string Source = unrollKernels(VF, UF);
        PartialSums->setValue(Partial);
        Compiled Scalar = compile(false, Source.c_str()), Vector = compile(true, Source.c_str());
        PartialSums->setValue(Saved);
        ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
        ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
        const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF) +
                               (Partial ? "" : ", no partial sums");
        for (const std::string &Name : Names) {
          EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
          EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << " was not merged" << At;
        }
        // One accumulator per copy of the body where the sum is split, one
        // in all where it may not be.
        for (const char *Name : {"isum", "isub", "imax", "fsum_reassoc", "icond"})
          EXPECT_EQ(Partial ? UF : 1u, Vector.Accumulators.lookup(Name)) << Name << At;
        EXPECT_EQ(1u, Vector.Accumulators.lookup("fsum_ordered")) << At;
        // Counts 0 to 4 VF UF - 1.
        expectTableKernelsAgree(Scalar, Vector, Names, VF, int32_t(4 * VF * UF - 1), VF * 16 + UF,
                                At);
      }
}

// Calls through tables of vector variants against the loops left scalar:
// per group of 8 lanes one call per distinct table among the lanes that
// call, with exactly those lanes in its mask; none for a lane whose table
// is null or whose branch is not taken.
// Output pointers the vector form cannot take as they are get private
// copies stored back after the call: five groups of 8 from every base 0 to
// 9, against the scalar loop, guard words included.
TEST_F(CodeGenLLVMJit, CopiedOutputArgumentsLandWhereTheScalarLoopPutsThem) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  Compiled Scalar = compile(false, IndirectArgumentKernels),
           Vector = compile(true, IndirectArgumentKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  std::mt19937 Random(20261230u);
  constexpr size_t Words = 160;
  std::vector<float> A(Words);
  std::vector<uint32_t> B(Words);
  for (size_t K = 0; K < Words; ++K) {
    A[K] = float(int32_t(Random() % 2001) - 1000) / 8.0f;
    B[K] = Random();
  }
  for (const char *Name : {"interleaved", "one_place", "indexed"}) {
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    for (int64_t Base = 0; Base <= 9; ++Base) {
      std::vector<uint32_t> OutS(Words, 0x7f7f7f7fu), OutV(Words, 0x7f7f7f7fu);
      S(A.data(), B.data(), OutS.data(), 40, Base);
      V(A.data(), B.data(), OutV.data(), 40, Base);
      EXPECT_TRUE(OutS == OutV) << Name << ", base " << Base;
    }
  }
}

/// One build's run of an indirect-call kernel over N elements, eight at a
/// time: its output and what its callees counted in the globals "calls" and
/// "lanes" (zeroed first).
struct CountedRun {
  std::vector<int32_t> Out;
  int32_t Calls = 0, Lanes = 0;
};

static CountedRun runCounted(Compiled &J, const char *Name, std::vector<uint32_t> &A,
                             void *Tables, int32_t N) {
  CountedRun Run;
  int32_t *CallsG = cantFail(J.Jit->lookup("calls")).toPtr<int32_t *>();
  int32_t *LanesG = cantFail(J.Jit->lookup("lanes")).toPtr<int32_t *>();
  *CallsG = *LanesG = 0;
  Run.Out.assign(N + 1, 0x7f7f7f7f);
  KernelFn *F = lookup(J, Name);
  if (!F) {
    ADD_FAILURE() << Name << " not found";
    return Run;
  }
  for (int64_t Base = 0; Base < N; Base += 8)
    F(A.data(), Tables, Run.Out.data(), N, Base);
  Run.Calls = *CallsG;
  Run.Lanes = *LanesG;
  return Run;
}

TEST_F(CodeGenLLVMJit, IndirectCallsCallEachTableOnceWithItsLanes) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  Compiled Scalar = compile(false, IndirectKernels), Vector = compile(true, IndirectKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  for (const char *Name : {"indirect_divergent", "indirect_float", "indirect_uniform",
                           "indirect_uniform_masked", "indirect_void", "indirect_odd_lanes",
                           "indirect_lanes_1_2"})
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";

  auto Global = [](Compiled &C, const char *Name) {
    return cantFail(C.Jit->lookup(Name)).toPtr<int32_t *>();
  };
  auto Table = [](Compiled &C, const char *Name) {
    return cantFail(C.Jit->lookup(Name)).toPtr<void *>();
  };
  // Tables per lane, by pattern: A B A B …, one table for all, some lanes
  // null, all lanes null, four lanes of A among B; lane 0 null (the first
  // table is then searched for) with A B A B in the others, only the
  // last lane calling, A B C D, and A B null C, whose null lanes come
  // after two calls.
  enum Pattern {
    Alternating,
    Same,
    SomeNull,
    AllNull,
    Mixed,
    FirstNull,
    OnlyLast,
    FourTables,
    NullThird
  };
  struct Case {
    const char *Name;
    Pattern Tables;
    /// The vector code's calls and lanes per group of 8.
    int32_t Calls, Lanes;
  };
  const Case Cases[] = {
      {"indirect_divergent", Alternating, 2, 8}, {"indirect_divergent", Same, 1, 8},
      {"indirect_divergent", SomeNull, 2, 5},    {"indirect_divergent", AllNull, 0, 0},
      {"indirect_divergent", Mixed, 2, 8},       {"indirect_uniform", Same, 1, 8},
      {"indirect_void", Alternating, 2, 8},      {"indirect_void", SomeNull, 2, 5},
      {"indirect_void", AllNull, 0, 0},          {"indirect_uniform_masked", Same, -1, -1},
      {"indirect_float", Alternating, 2, 8},     {"indirect_float", SomeNull, 2, 5},
      {"indirect_divergent", FirstNull, 2, 6},   {"indirect_divergent", OnlyLast, 1, 1},
      {"indirect_void", FirstNull, 2, 6},        {"indirect_void", OnlyLast, 1, 1},
      {"indirect_float", FirstNull, 2, 6},       {"indirect_float", OnlyLast, 1, 1},
      // Lane 0 holds a table but is off the mask: only the odd lanes'
      // tables are called.
      {"indirect_odd_lanes", Alternating, 1, 4}, {"indirect_odd_lanes", Mixed, 2, 4},
      {"indirect_odd_lanes", SomeNull, 2, 3},
      // Four tables A B C D A B C D, lanes 1 and 2 on the mask: B and C
      // are called, each with its lane alone.
      {"indirect_lanes_1_2", FourTables, 2, 2}, {"indirect_lanes_1_2", Same, 1, 2},
      // More tables than two: the loop after the first two calls.
      {"indirect_divergent", FourTables, 4, 8},  {"indirect_divergent", NullThird, 3, 6},
      {"indirect_odd_lanes", FourTables, 2, 4},
  };
  constexpr int32_t Groups = 16, N = 8 * Groups;
  std::mt19937 Random(8u);
  std::vector<uint32_t> A(N);
  for (uint32_t &X : A)
    X = Random() % 100000;
  // Two groups with no odd element: the masked uniform call makes no call.
  for (int32_t K = 8; K < 24; ++K)
    A[K] &= ~1u;
  for (const Case &C : Cases) {
    bool Void = std::string(C.Name) == "indirect_void";
    bool Float = std::string(C.Name) == "indirect_float";
    std::vector<int32_t> Out[2];
    int32_t Calls[2], Lanes[2], Sum[2];
    for (int Build = 0; Build < 2; ++Build) {
      Compiled &J = Build ? Vector : Scalar;
      void *TA = Table(J, Void ? "gA" : Float ? "hA" : "fA"),
           *TB = Table(J, Void ? "gB" : Float ? "hB" : "fB");
      void *Four[4] = {TA, TB, Table(J, "fC"), Table(J, "fD")};
      std::vector<void *> Tables(N);
      for (int32_t K = 0; K < N; ++K) {
        switch (C.Tables) {
        case Alternating:
          Tables[K] = K % 2 ? TB : TA;
          break;
        case Same:
          Tables[K] = TB;
          break;
        case SomeNull:
          Tables[K] = K % 8 == 1 || K % 8 == 4 || K % 8 == 6 ? nullptr : K % 3 ? TA : TB;
          break;
        case AllNull:
          Tables[K] = nullptr;
          break;
        case Mixed:
          Tables[K] = K % 8 < 4 ? TA : TB;
          break;
        case FirstNull:
          Tables[K] = K % 8 == 0 || K % 8 == 5 ? nullptr : K % 2 ? TB : TA;
          break;
        case OnlyLast:
          Tables[K] = K % 8 == 7 ? TA : nullptr;
          break;
        case FourTables:
          Tables[K] = Four[K % 4];
          break;
        case NullThird:
          Tables[K] = K % 4 == 2 ? nullptr : Four[K % 4];
          break;
        }
      }
      // The uniform kernels read tables[0].
      int32_t *SumG = Global(J, "sum");
      *SumG = 0;
      CountedRun Run = runCounted(J, C.Name, A, Tables.data(), N);
      Out[Build] = std::move(Run.Out);
      Calls[Build] = Run.Calls;
      Lanes[Build] = Run.Lanes;
      Sum[Build] = *SumG;
    }
    std::string What = std::string(C.Name) + " pattern " + std::to_string(int(C.Tables));
    EXPECT_EQ(Out[0], Out[1]) << What;
    EXPECT_EQ(Sum[0], Sum[1]) << What;
    // The scalar loop calls once per lane that calls.
    EXPECT_EQ(Lanes[0], Lanes[1]) << What;
    if (C.Calls >= 0) {
      EXPECT_EQ(C.Calls * Groups, Calls[1]) << What;
      EXPECT_EQ(C.Lanes * Groups, Lanes[1]) << What;
    } else {
      // One call per group with an odd element, none for the two without.
      EXPECT_EQ(Groups - 2, Calls[1]) << What;
    }
  }
}

/// The picked-table rows below, with those calls on (`Picked`) or off.
static void checkPickedTables(bool Picked) {
  vpo_test::OptionOverride<bool> Option("vplan-indirect-call-picked-tables", Picked);
  ASSERT_TRUE(Option.found());
  Compiled Scalar = compile(false, IndirectKernels), Vector = compile(true, IndirectKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  constexpr int32_t Groups = 16, N = 8 * Groups;
  std::mt19937 Random(92u);
  std::vector<uint32_t> A(N);
  for (uint32_t &X : A)
    X = Random() % 100000;
  for (int32_t K = 8; K < 16; ++K)
    A[K] = (A[K] & ~1u) | 2u;
  for (int32_t K = 16; K < 24; ++K)
    A[K] |= 3u;
  enum Side { TableA, TableB, Null };
  struct Row {
    const char *Name;
    /// Tables an even and an odd element pick.
    Side Even, Odd;
  };
  std::vector<Row> Rows;
  const std::pair<Side, Side> Pairs[] = {
      {TableA, TableB}, {TableB, TableB}, {TableA, Null}, {Null, TableB}, {Null, Null}};
  for (const char *Name : {"indirect_picked", "indirect_picked_masked"})
    for (auto [Even, Odd] : Pairs)
      Rows.push_back({Name, Even, Odd});
  // The constant arrays' tables: A B, A A and A null.
  Rows.push_back({"indirect_constant_pair", TableA, TableB});
  Rows.push_back({"indirect_constant_same", TableA, TableA});
  Rows.push_back({"indirect_constant_null", TableA, Null});
  for (auto [Name, Even, Odd] : Rows) {
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
    bool Masked = std::string(Name) == "indirect_picked_masked";
    // Per group, one call for each distinct non-null table an active
    // lane picks.
    int32_t WantCalls = 0, WantLanes = 0;
    for (int32_t G = 0; G < Groups; ++G) {
      bool Picked[2] = {false, false};
      for (int32_t K = 8 * G; K < 8 * G + 8; ++K) {
        if (Masked && !(A[K] & 2))
          continue;
        Side S = A[K] & 1 ? Odd : Even;
        if (S == Null)
          continue;
        ++WantLanes;
        Picked[S] = true;
      }
      WantCalls += Picked[0] + Picked[1];
    }
    std::vector<int32_t> Out[2];
    int32_t Calls[2], Lanes[2];
    for (int Build = 0; Build < 2; ++Build) {
      Compiled &J = Build ? Vector : Scalar;
      void *Of[3] = {cantFail(J.Jit->lookup("fA")).toPtr<void *>(),
                     cantFail(J.Jit->lookup("fB")).toPtr<void *>(), nullptr};
      void *Tables[2] = {Of[Even], Of[Odd]};
      CountedRun Run = runCounted(J, Name, A, Tables, N);
      Out[Build] = std::move(Run.Out);
      Calls[Build] = Run.Calls;
      Lanes[Build] = Run.Lanes;
    }
    std::string What = std::string(Name) + " sides " + std::to_string(int(Even)) + "," +
                       std::to_string(int(Odd)) + (Picked ? "" : ", searched");
    EXPECT_EQ(Out[0], Out[1]) << What;
    EXPECT_EQ(WantLanes, Lanes[0]) << What;
    EXPECT_EQ(WantLanes, Lanes[1]) << What;
    EXPECT_EQ(WantCalls, Calls[1]) << What;
  }
}

// Lanes picking one of two tables every lane shares: each non-null table
// an active lane picks is called once per group with exactly those lanes;
// the same table on both sides is one call; a null side and lanes off the
// mask take no call. Group 1 picks the even side alone, group 2 the odd.
// The same holds with the two tables served as any lanes' tables are.
TEST_F(CodeGenLLVMJit, IndirectCallsThroughTwoPickedTablesCallEachOnce) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  for (bool Picked : {true, false})
    checkPickedTables(Picked);
}

// Tables the program defines hold the variants they were built with: the
// generator calls those by name, also for a table read from a constant
// array of two at an index every lane shares (behind a branch on it). On
// against off ("vplan-indirect-call-known-tables") and against the scalar
// loops, over groups that alternate between the array's tables: the same
// outputs, the same lanes called, one call per distinct table a group's
// lanes pick, and no call through a pointer left in the vector loop with
// the option on.
TEST_F(CodeGenLLVMJit, IndirectCallsThroughTablesTheProgramDefinesCallTheirVariantsByName) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  Compiled Scalar = compile(false, IndirectKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  constexpr int32_t Groups = 16, N = 8 * Groups;
  std::mt19937 Random(1092u);
  std::vector<uint32_t> A(N);
  for (uint32_t &X : A)
    X = Random() % 100000;
  // Group 1's lanes all even, group 2's all odd: one table each.
  for (int32_t K = 8; K < 16; ++K)
    A[K] &= ~1u;
  for (int32_t K = 16; K < 24; ++K)
    A[K] |= 1u;
  // The lanes that pick table B (the array's entry 1), per element.
  auto PicksB = [&](const char *Name, int32_t K) {
    bool Shared = (K / 8) & 1;
    return std::string(Name) == "indirect_shared_pair" ? Shared : Shared != bool(A[K] & 1);
  };
  for (bool Known : {true, false}) {
    vpo_test::OptionOverride<bool> Option("vplan-indirect-call-known-tables", Known);
    ASSERT_TRUE(Option.found());
    Compiled Vector = compile(true, IndirectKernels);
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const char *Name :
         {"indirect_shared_pair", "indirect_picked_pair", "indirect_constant_pair"}) {
      std::string What = std::string(Name) + (Known ? "" : ", read from the tables");
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << What << " stayed scalar";
      const std::vector<std::string> &Callees = Vector.Callees.lookup(Name);
      bool ByName = is_contained(Callees, "fA_n8") || is_contained(Callees, "fA_m8");
      EXPECT_EQ(Known, ByName) << What;
      int32_t WantCalls = 0;
      for (int32_t G = 0; G < Groups; ++G) {
        bool Picked[2] = {false, false};
        for (int32_t K = 8 * G; K < 8 * G + 8; ++K)
          Picked[PicksB(Name, K)] = true;
        WantCalls += Picked[0] + Picked[1];
      }
      std::vector<int32_t> Out[2];
      int32_t Calls[2], Lanes[2];
      for (int Build = 0; Build < 2; ++Build) {
        CountedRun Run = runCounted(Build ? Vector : Scalar, Name, A, nullptr, N);
        Out[Build] = std::move(Run.Out);
        Calls[Build] = Run.Calls;
        Lanes[Build] = Run.Lanes;
      }
      EXPECT_EQ(Out[0], Out[1]) << What;
      EXPECT_EQ(N, Lanes[0]) << What;
      EXPECT_EQ(N, Lanes[1]) << What;
      EXPECT_EQ(WantCalls, Calls[1]) << What;
    }
  }
}

// A loop whose pick of a known pair's table does not change is versioned
// on it (after LICM has taken the index out, as the kernel pipeline runs
// it): one copy for each table. Versioning on against off
// ("vplan-indirect-call-pick-unswitch") and against the scalar loops, for
// either index: the same outputs, every lane called once, one call per
// distinct table a group's lanes pick.
TEST_F(CodeGenLLVMJit, IndirectCallsThroughAPairAtAnIndexTheLoopSharesVersionTheLoop) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  const char *Versioning = "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup,"
                           "loop-mssa(licm),vplan-table-pick-unswitch,simplifycfg)";
  Compiled Scalar = compile(false, IndirectKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  constexpr int32_t Groups = 16, N = 8 * Groups;
  std::mt19937 Random(2092u);
  std::vector<uint32_t> A(N);
  for (uint32_t &X : A)
    X = Random() % 100000;
  // Group 1's lanes all even, group 2's all odd: one table each.
  for (int32_t K = 8; K < 16; ++K)
    A[K] &= ~1u;
  for (int32_t K = 16; K < 24; ++K)
    A[K] |= 1u;
  for (bool Version : {true, false}) {
    vpo_test::OptionOverride<bool> Option("vplan-indirect-call-pick-unswitch", Version);
    ASSERT_TRUE(Option.found());
    Compiled Vector = compile(true, IndirectKernels, {}, Versioning);
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const char *Name : {"indirect_shared_pair_loop", "indirect_picked_pair_loop"}) {
      bool Shared = std::string(Name) == "indirect_shared_pair_loop";
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
      EXPECT_EQ(Version, is_contained(Vector.PickVersioned, Name)) << Name;
      for (int64_t Index : {0, 1}) {
        std::string What = std::string(Name) + " at index " + std::to_string(Index) +
                           (Version ? "" : ", not versioned");
        int32_t WantCalls = 0;
        for (int32_t G = 0; G < Groups; ++G) {
          bool Picked[2] = {false, false};
          for (int32_t K = 8 * G; K < 8 * G + 8; ++K)
            Picked[Shared ? Index : Index != bool(A[K] & 1)] = true;
          WantCalls += Picked[0] + Picked[1];
        }
        std::vector<int32_t> Out[2];
        int32_t Calls[2], Lanes[2];
        for (int Build = 0; Build < 2; ++Build) {
          Compiled &J = Build ? Vector : Scalar;
          int32_t *CallsG = cantFail(J.Jit->lookup("calls")).toPtr<int32_t *>();
          int32_t *LanesG = cantFail(J.Jit->lookup("lanes")).toPtr<int32_t *>();
          *CallsG = *LanesG = 0;
          Out[Build].assign(N + 1, 0x7f7f7f7f);
          KernelFn *F = lookup(J, Name);
          ASSERT_TRUE(F) << Name;
          F(A.data(), nullptr, Out[Build].data(), N, Index);
          Calls[Build] = *CallsG;
          Lanes[Build] = *LanesG;
        }
        EXPECT_EQ(Out[0], Out[1]) << What;
        EXPECT_EQ(N, Lanes[0]) << What;
        EXPECT_EQ(N, Lanes[1]) << What;
        EXPECT_EQ(WantCalls, Calls[1]) << What;
      }
    }
  }
}

template <typename T, bool External = false>
using OptionOverrideT = vpo_test::OptionOverride<T, External>;
template <bool External = false> using BoolOptionOverrideT = OptionOverrideT<bool, External>;
using BoolOptionOverride = BoolOptionOverrideT<>;

/// Branches on an all-zero test of a lane mask.
unsigned countAllZeroBranches(const Function &F) {
  return count_if(instructions(F), isAllZeroBranch);
}

/// A lane loop of `Depth` nested divergent ifs, bit K of b[g] opening level
/// K, each level a costly chain whose value the next level and the join
/// after it read.
std::string deepNestKernel(unsigned Depth) {
  std::string S = R"(
define void @deep_nest(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join0 ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %v0 = load float, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
)";
  auto N = [](const char *Stem, unsigned K) { return std::string(Stem) + std::to_string(K); };
  for (unsigned K = 0; K < Depth; ++K) {
    S += "  " + N("%bit", K) + " = and i32 %vb, " + std::to_string(1u << K) + "\n";
    S += "  " + N("%on", K) + " = icmp ne i32 " + N("%bit", K) + ", 0\n";
    S += "  br i1 " + N("%on", K) + ", label " + N("%then", K) + ", label " + N("%join", K) + "\n";
    S += N("then", K) + ":\n";
    std::string V = N("%v", K);
    for (unsigned Op = 0; Op < 4; ++Op) {
      std::string W = N("%w", K) + "." + std::to_string(Op);
      S += "  " + W + " = " + (Op % 2 ? "fdiv" : "fmul") + " float " + V + ", 1.5\n";
      V = W;
    }
    S += "  " + N("%v", K + 1) + " = fadd float " + V + ", 1.0\n";
  }
  for (unsigned K = Depth; K-- > 0;) {
    std::string Inner = K + 1 == Depth ? N("%v", Depth) : N("%r", K + 1);
    std::string From = K + 1 == Depth ? N("%then", K) : N("%join", K + 1);
    S += "  br label " + N("%join", K) + "\n";
    S += N("join", K) + ":\n";
    S += "  " + N("%r", K) + " = phi float [ " + Inner + ", " + From + " ], [ " + N("%v", K) +
         ", " + (K == 0 ? std::string("%loop") : N("%then", K - 1)) + " ]\n";
  }
  S += R"(  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r0, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  return S;
}

/// The bypass fixtures and a nest of 12 levels.
std::string bypassSource() { return std::string(BypassKernels) + deepNestKernel(12); }

/// The functions of `bypassSource`, vectorised with the all-zero bypasses
/// on or off, and each function's branches on all-zero masks.
Compiled compileWithBypass(bool Bypass, StringMap<unsigned> &AllZeroBranches) {
  BoolOptionOverride Loops("vplan-enable-all-zero-bypass-loops", Bypass);
  BoolOptionOverride NonLoops("vplan-enable-all-zero-bypass-non-loops", Bypass);
  EXPECT_TRUE(Loops.found() && NonLoops.found());
  const char *Pipeline = "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)";
  Compiled C{vpo_test::compileForHost(bypassSource(), Pipeline, {}, [&](const Module &M) {
    for (const Function &F : M)
      AllZeroBranches[F.getName()] = countAllZeroBranches(F);
  }), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  return C;
}

// The bypass on against off and against the scalar loops, over groups of
// lanes where no lane, one lane or every lane enters the regions: the
// skipped regions must leave every output as the linearised code does.
TEST_F(CodeGenLLVMJit, AllZeroBypassesKeepWhatTheLinearisedCodeComputes) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  StringMap<unsigned> BranchesOn, BranchesOff;
  Compiled On = compileWithBypass(true, BranchesOn);
  Compiled Off = compileWithBypass(false, BranchesOff);
  const std::string Source = bypassSource();
  Compiled Scalar = compile(false, Source.c_str());
  ASSERT_TRUE(On.Error.empty()) << On.Error;
  ASSERT_TRUE(Off.Error.empty()) << Off.Error;
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  const char *const Names[] = {"sparse_heavy", "masked_inner", "nested", "hinted", "deep_nest"};
  for (const char *Name : Names) {
    EXPECT_TRUE(is_contained(On.Vectorised, Name)) << Name << " stayed scalar";
    EXPECT_TRUE(is_contained(Off.Vectorised, Name)) << Name << " stayed scalar without bypass";
    // The inner loop's own exit tests its mask with bypasses off too.
    EXPECT_GT(BranchesOn.lookup(Name), BranchesOff.lookup(Name)) << Name << " got no bypass";
  }
  EXPECT_EQ(2u, BranchesOn.lookup("nested")) << "the nested region has a bypass of its own";
  // Every level holding a deeper one gets its own bypass; the innermost
  // chain alone is priced below the threshold.
  EXPECT_GE(BranchesOn.lookup("deep_nest"), 11u) << "a level lost its bypass";

  // Groups of 8 lanes: all off, one lane on, all on, alternating, and
  // random; b's bit 0 opens the outer regions, bit 1 the nested one, and
  // b >> 1 is the inner loop's trip count.
  constexpr int32_t Groups = 40, N = 8 * Groups;
  std::mt19937 Random(20261230u);
  std::vector<float> A(N);
  std::vector<uint32_t> B(N);
  for (int32_t K = 0; K < N; ++K) {
    A[K] = float(int32_t(Random() % 2000) - 1000) / 16.0f;
    uint32_t Lane = K % 8, Group = K / 8;
    switch (Group % 5) {
    case 0:
      B[K] = 0;
      break;
    case 1:
      B[K] = Lane == Group % 8 ? 1 + 2 * (Random() % 6) : 0;
      break;
    case 2:
      B[K] = 1 | (Random() % 12) << 1;
      break;
    case 3:
      B[K] = Lane % 2 ? 3 : 0;
      break;
    default:
      // Deep nests open level K+1 only inside level K: low bits set first.
      B[K] = (1u << (Random() % 14)) - 1;
      break;
    }
  }
  for (const char *Name : Names) {
    std::vector<float> Out[3];
    Compiled *Builds[] = {&Scalar, &Off, &On};
    for (int Build = 0; Build < 3; ++Build) {
      KernelFn *F = lookup(*Builds[Build], Name);
      ASSERT_TRUE(F) << Name;
      Out[Build].assign(N + 1, -1.0f);
      for (int64_t Base = 0; Base < N; Base += 8)
        F(A.data(), B.data(), Out[Build].data(), N, Base);
    }
    EXPECT_EQ(0, std::memcmp(Out[0].data(), Out[2].data(), (N + 1) * 4)) << Name;
    EXPECT_EQ(0, std::memcmp(Out[1].data(), Out[2].data(), (N + 1) * 4)) << Name;
  }
}

/// Unit-stride words at any byte address: no peel count can align an
/// address that is not a multiple of 4, which "peel.checkl" tests first.
const char *const MisalignedKernel = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @bytes(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 1
  %w = mul i32 %va, 3
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %w, ptr %po, align 1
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

// A scalar peel in front of the vector loop, its count computed at run
// time from the address the peeling analysis picked ("vplan-enable-peeling",
// "vplan-force-dyn-alignment"): counts 0 to 4 VF - 1 from every base 0 to
// 63 bytes past a 64-byte boundary, so that the peel runs every count from
// 0 to VF - 1, skips when it would leave no vector iteration, and is
// skipped under the minimum profitable count. Loops whose counter alone
// crosses from the peel are peeled; the others run without a peel. All
// must compute what the scalar loop does.
TEST_F(CodeGenLLVMJit, PeeledLoopsComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Names[] = {"add",    "guarded", "pointer",   "stride3",
                               "iv_last", "exact",   "liveout_rt"};
  for (bool MinCount : {false, true})
  for (unsigned VF : {4u, 8u}) {
    std::string Source = RemainderKernels;
    for (size_t At; (At = Source.find("@VF@")) != std::string::npos;)
      Source.replace(At, 4, std::to_string(VF));
    for (size_t At; (At = Source.find("@EXACT@")) != std::string::npos;)
      Source.replace(At, 7, std::to_string(2 * VF));
    Compiled Scalar = compile(false, Source.c_str());
    // With the minimum profitable count, every count here is below it and
    // "peel.check.tc" enters the vector loop without the peel.
    Compiled Vector = [&] {
      BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
      BoolOptionOverride Dynamic("vplan-force-dyn-alignment", true);
      BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", MinCount);
      EXPECT_TRUE(Peeling.found() && Dynamic.found() && Min.found());
      return compile(true, Source.c_str());
    }();
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    // A value read after the loop crosses the peel as the counter does.
    for (const char *Name : {"add", "guarded", "liveout_rt"}) {
      EXPECT_TRUE(is_contained(Vector.Peeled, Name)) << Name << " at VF " << VF;
      EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << " at VF " << VF;
    }
    const std::string At = " at VF " + std::to_string(VF) + (MinCount ? ", min count" : "");
    expectElementKernelsAgree(Scalar, Vector, Names, int32_t(3 * VF + VF - 1), 15, VF + 100, At);
  }
}

// The peel's address checked first: a store at a byte address that no
// peel count aligns skips the peel and the vector loop for the scalar
// remainder; at a word address the peel runs. Every count 0 to 4 VF - 1
// from every byte offset 0 to 63 computes what the scalar loop does.
TEST_F(CodeGenLLVMJit, PeelSkipsAddressesNoCountAligns) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Scalar = compile(false, MisalignedKernel);
  Compiled Vector = [&] {
    BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
    BoolOptionOverride Dynamic("vplan-force-dyn-alignment", true);
    BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
    return compile(true, MisalignedKernel);
  }();
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  EXPECT_TRUE(is_contained(Vector.Peeled, "bytes"));
  KernelFn *S = lookup(Scalar, "bytes"), *V = lookup(Vector, "bytes");
  ASSERT_TRUE(S && V);
  expectByteKernelsAgree(S, V, 31, "");
}

// Reductions across the peel: the peel's partial value starts the vector
// loop's accumulators, whose final starts the scalar remainder. Counts 0
// to 4 VF - 1 from every base 0 to VF + 1 elements past a 64-byte boundary.
TEST_F(CodeGenLLVMJit, PeeledReductionsComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::vector<std::string> Names = {"uadd", "ind_last"};
  for (const UnrollReduction &R : UnrollReductions)
    Names.push_back(R.Name);
  for (unsigned VF : {4u, 8u}) {
    std::string Source = unrollKernels(VF, 1);
    Compiled Scalar = compile(false, Source.c_str());
    Compiled Vector = [&] {
      BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
      BoolOptionOverride Dynamic("vplan-force-dyn-alignment", true);
      BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
      return compile(true, Source.c_str());
    }();
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    const std::string At = " at VF " + std::to_string(VF);
    for (const char *Name : {"uadd", "isum", "fsum_reassoc", "imax"})
      EXPECT_TRUE(is_contained(Vector.Peeled, Name)) << Name << At;
    expectTableKernelsAgree(Scalar, Vector, Names, VF, int32_t(4 * VF - 1), VF * 3 + 1, At);
  }
}

/// `Source` with its three arrays aligned to 64 bytes ("align 64") and
/// every use of the base argument replaced by the constant element offset
/// `K`: the peeling analysis then knows each address modulo 64 and may
/// choose a peel count at compile time. The base argument is not read.
std::string withConstantBase(std::string Source, unsigned K) {
  const std::pair<std::string, std::string> Edits[] = {
      {"(ptr %a, ptr %b, ptr %out,", "(ptr align 64 %a, ptr align 64 %b, ptr align 64 %out,"},
      {"i64 %base, ", "i64 " + std::to_string(K) + ", "},
      {"i64 %base\n", "i64 " + std::to_string(K) + "\n"}};
  for (const auto &[From, To] : Edits)
    for (size_t At = 0; (At = Source.find(From, At)) != std::string::npos; At += To.size())
      Source.replace(At, From.size(), To);
  return Source;
}

/// The builds of one source that a peel table compares: left scalar, and
/// vectorised with the peel or remainder form under test on and off.
struct PeelBuilds {
  Compiled Scalar, On, Off;
};

/// Runs each named kernel of `B` over every count of `Counts` from 64-byte
/// aligned arrays (the kernels' "align 64" holds), with out[0] a start
/// value for the reductions and guard words around what a loop writes:
/// the three builds must write the same, bit for bit.
void expectAlignedKernelsAgree(PeelBuilds &B, ArrayRef<std::string> Names,
                               ArrayRef<int32_t> Counts, unsigned Seed, const std::string &At) {
  constexpr size_t Words = 1152;
  struct alignas(64) Buffer {
    uint32_t W[Words];
  };
  auto A = std::make_unique<Buffer>(), Bv = std::make_unique<Buffer>();
  std::mt19937 Random(Seed);
  for (size_t K = 0; K < Words; ++K) {
    A->W[K] = Random();
    float F = float(int32_t(Random() % 2001) - 1000);
    std::memcpy(&Bv->W[K], &F, 4);
  }
  auto Out = std::make_unique<std::array<Buffer, 3>>();
  for (const std::string &Name : Names) {
    KernelFn *Fn[] = {lookup(B.Scalar, Name.c_str()), lookup(B.On, Name.c_str()),
                      lookup(B.Off, Name.c_str())};
    ASSERT_TRUE(Fn[0] && Fn[1] && Fn[2]) << Name;
    for (int32_t N : Counts) {
      ASSERT_LE(size_t(N) + 32, Words);
      for (unsigned Build = 0; Build != 3; ++Build) {
        std::fill(std::begin((*Out)[Build].W), std::end((*Out)[Build].W), 0x7f7f7f7fu);
        (*Out)[Build].W[0] = 0x12345u + uint32_t(N);
        Fn[Build](A->W, Bv->W, (*Out)[Build].W, N, 0);
      }
      EXPECT_EQ(0, std::memcmp((*Out)[0].W, (*Out)[1].W, sizeof(Buffer)))
          << Name << At << ", n " << N << " (on)";
      EXPECT_EQ(0, std::memcmp((*Out)[0].W, (*Out)[2].W, sizeof(Buffer)))
          << Name << At << ", n " << N << " (off)";
    }
  }
}

/// Counts 0 to 4 VF + 3 and some around 1000: every count of peel, vector
/// loop and remainder up to a few vector iterations, and long unaligned
/// ones.
std::vector<int32_t> peelCounts(unsigned VF) {
  std::vector<int32_t> Counts;
  for (int32_t N = 0; N <= int32_t(4 * VF + 3); ++N)
    Counts.push_back(N);
  for (int32_t N : {999, 1000, 1001, 1003, 1007})
    Counts.push_back(N);
  return Counts;
}

// A peel count known at compile time: arrays aligned to 64 bytes, accessed
// from a constant element offset K, so the analysis of the loop's
// addresses picks a static peel of (VF - K mod VF) mod VF iterations
// (no peel when VF divides K). The peel is a copy of the source loop
// bounded by that count, "peel.checkz" falls straight into it, and the
// vector loop starts at the count. Element-wise loops, a pointer
// induction, values read after the loop and integer reductions handed
// from the peel to the vector loop; peeling on ("vplan-enable-general-
// peeling", the default) against off and against the scalar loops, bit
// for bit, over counts 0 to 4 VF + 3 and around 1000.
TEST_F(CodeGenLLVMJit, StaticPeelsComputeWhatTheScalarLoopsDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<std::string> Elements = {"add",     "guarded", "pointer",   "stride3",
                                             "iv_last", "exact",   "liveout_rt"};
  const std::vector<std::string> Reductions = {"uadd", "isum", "isub", "imax", "icond"};
  // The others are not peeled: a pointer induction and a counter's last
  // value do not start from the peel's values, and an induction of step 3
  // is counted by a vector-loop counter of the plan's own, whose loop is
  // never peeled. The known count, 4 VF + 5, is peeled where selection
  // finds it pays.
  const std::string NotPeeled[] = {"pointer", "iv_last", "stride3"};
  for (unsigned VF : {4u, 8u})
    for (unsigned K : {0u, 1u, 3u, VF - 1, VF + 1}) {
      std::string Table = RemainderKernels;
      for (size_t At; (At = Table.find("@VF@")) != std::string::npos;)
        Table.replace(At, 4, std::to_string(VF));
      for (size_t At; (At = Table.find("@EXACT@")) != std::string::npos;)
        Table.replace(At, 7, std::to_string(4 * VF + 5));
      const std::string At = " at VF " + std::to_string(VF) + ", offset " + std::to_string(K);
      for (const auto &[Source, Names] :
           {std::pair{withConstantBase(Table, K), Elements},
            std::pair{withConstantBase(unrollKernels(VF, 1), K), Reductions}}) {
        auto Build = [&](bool Peeling) {
          BoolOptionOverrideT<true> General("vplan-enable-general-peeling", Peeling);
          EXPECT_TRUE(General.found());
          return compile(true, Source.c_str());
        };
        PeelBuilds B{compile(false, Source.c_str()), Build(true), Build(false)};
        ASSERT_TRUE(B.Scalar.Error.empty()) << B.Scalar.Error;
        ASSERT_TRUE(B.On.Error.empty()) << B.On.Error;
        ASSERT_TRUE(B.Off.Error.empty()) << B.Off.Error;
        EXPECT_TRUE(B.Off.Peeled.empty()) << At;
        for (const std::string &Name : Names) {
          EXPECT_TRUE(is_contained(B.On.Vectorised, Name)) << Name << At;
          if (Name != "exact") {
            EXPECT_EQ(K % VF != 0 && !is_contained(NotPeeled, Name),
                      is_contained(B.On.Peeled, Name))
                << Name << At;
          }
        }
        expectAlignedKernelsAgree(B, Names, peelCounts(VF), VF * 7 + K, At);
      }
    }
}

// A vector remainder after the main loop ("vplan-enable-non-masked-
// vectorized-remainder" on and off): at UF 2 of the main VF, at UF 1 of
// half of it, with the scalar remainder after it; element-wise loops and
// the reductions of the unrolled table, resumed from the main loop's
// values and handing theirs to the scalar remainder. Counts 0 to
// 3 VF UF + VF - 1 from every base 0 to VF + 1 elements past a 64-byte
// boundary must compute what the scalar loop does, both ways.
TEST_F(CodeGenLLVMJit, VectorRemaindersComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::vector<std::string> Names = {"uadd", "ind_last"};
  for (const UnrollReduction &R : UnrollReductions)
    Names.push_back(R.Name);
  // Selection takes the vector remainder from VF * UF 16 on, here.
  const std::pair<unsigned, unsigned> Factors[] = {{4, 2}, {4, 4}, {8, 1}, {8, 2}, {8, 4}};
  for (auto [VF, UF] : Factors) {
      std::string Source = unrollKernels(VF, UF);
      Compiled Scalar = compile(false, Source.c_str());
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      for (bool On : {true, false}) {
        // Masked remainders, which selection may prefer, have a table of
        // their own.
        Compiled Vector = [&] {
          BoolOptionOverrideT<true> Rem("vplan-enable-non-masked-vectorized-remainder", On);
          BoolOptionOverride Masked("vplan-enable-masked-variant", false);
          EXPECT_TRUE(Rem.found() && Masked.found());
          return compile(true, Source.c_str());
        }();
        ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
        const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF) +
                               (On ? "" : ", no vector remainder");
        if (!On) {
          EXPECT_TRUE(Vector.VectorRemainders.empty()) << At;
        } else if (VF * UF >= 16) {
          for (const char *Name : {"uadd", "ubypass", "isum", "imax", "fsum_reassoc", "icond",
                                   "ind_last", "fabs_sum"})
            EXPECT_TRUE(is_contained(Vector.VectorRemainders, Name)) << Name << At;
        }
        for (const std::string &Name : Names) {
          EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
          EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << " was not merged" << At;
        }
        expectTableKernelsAgree(Scalar, Vector, Names, VF, int32_t(3 * VF * UF + VF - 1),
                                VF * 16 + UF + 7, At);
      }
    }
}

/// Element-wise loops of `UnrollKernels`' form, each calling a function on
/// every element, at a SIMDLEN of @VF@ and an unroll count of @UF@:
///  - "call_variants": an integer mix with variants of 4 and 8 lanes;
///  - "call_eight": the same mix with its 8-lane variant alone;
///  - "call_serial": a host function with no variant, one call per lane;
///  - "fcall_library": sinf, whose vector forms of 4 and 8 lanes the target
///    library information names (each the scalar sinf on every lane);
///  - "call_byval": a function taking a pair of words by value, which
///    writes its own copy, with variants of 4 and 8 lanes that take a
///    pointer per lane: without a copy per lane the variant would write
///    the pairs themselves, which overlap from lane to lane.
const char *const CallRemainderKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @host_hash(i32)
declare float @sinf(float) #0

define i32 @mix(i32 %x) #0 {
  %m = mul i32 %x, -1640531535
  %s = lshr i32 %m, 7
  %r = xor i32 %m, %s
  ret i32 %r
}

define <8 x i32> @mix8(<8 x i32> %x) #0 {
  %m = mul <8 x i32> %x, splat (i32 -1640531535)
  %s = lshr <8 x i32> %m, splat (i32 7)
  %r = xor <8 x i32> %m, %s
  ret <8 x i32> %r
}

define <4 x i32> @mix4(<4 x i32> %x) #0 {
  %m = mul <4 x i32> %x, splat (i32 -1640531535)
  %s = lshr <4 x i32> %m, splat (i32 7)
  %r = xor <4 x i32> %m, %s
  ret <4 x i32> %r
}

%Pair = type { i32, i32 }

define i32 @bv_lane(ptr %s) #4 {
  %f0 = load i32, ptr %s, align 4
  %f1p = getelementptr inbounds i32, ptr %s, i64 1
  %f1 = load i32, ptr %f1p, align 4
  %m = mul i32 %f0, 3
  store i32 %m, ptr %s, align 4
  %m2 = load i32, ptr %s, align 4
  %r = add i32 %m2, %f1
  ret i32 %r
}

define i32 @bv_take(ptr byval(%Pair) align 4 %s) #4 {
  %r = call i32 @bv_lane(ptr %s)
  ret i32 %r
}

@SINF@
@LOOPS@
attributes #0 = { nounwind willreturn memory(none) }
attributes #1 = { "vector-variants"="_ZGVbN8v_mix(mix8),_ZGVbN4v_mix(mix4)" }
attributes #2 = { "vector-variants"="_ZGVbN8v_mix(mix8)" }
attributes #3 = { "vector-variants"="_ZGVbN8v_bv_take(bv_take8),_ZGVbN4v_bv_take(bv_take4)" }
attributes #4 = { nounwind willreturn noinline memory(argmem: readwrite) }

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 @UF@}
)IR";

/// `CallRemainderKernels` at `VF` and `UF`.
std::string callRemainderKernels(unsigned VF, unsigned UF) {
  struct Loop {
    const char *Name, *Ty, *Call;
  };
  const Loop Loops[] = {{"call_variants", "i32", "call i32 @mix(i32 %v) #1"},
                        {"call_eight", "i32", "call i32 @mix(i32 %v) #2"},
                        {"call_serial", "i32", "call i32 @host_hash(i32 %v)"},
                        {"fcall_library", "float", "call float @sinf(float %v)"},
                        {"call_byval", "i32", "call i32 @bv_take(ptr byval(%Pair) align 4 %p) #3"}};
  std::string Text;
  for (const Loop &L : Loops)
    Text += std::string("define void @") + L.Name +
            "(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {\n"
            "entry:\n"
            "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
            "\"QUAL.OMP.SIMDLEN\"(i32 @VF@) ]\n"
            "  %any = icmp sgt i32 %n, 0\n  br i1 %any, label %ph, label %exit\n"
            "ph:\n  br label %loop\n"
            "loop:\n  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]\n"
            "  %ie = sext i32 %i to i64\n  %g = add nuw i64 %base, %ie\n"
            "  %p = getelementptr inbounds " + L.Ty + ", ptr %" +
            (std::string(L.Ty) == "i32" ? "a" : "b") + ", i64 %g\n"
            "  %v = load " + L.Ty + ", ptr %p, align 4\n  %r = " + L.Call + "\n"
            "  %po = getelementptr inbounds " + L.Ty + ", ptr %out, i64 %g\n"
            "  store " + L.Ty + " %r, ptr %po, align 4\n"
            "  %i.next = add nuw nsw i32 %i, 1\n  %c = icmp slt i32 %i.next, %n\n"
            "  br i1 %c, label %loop, label %done, !llvm.loop !0\n"
            "done:\n  br label %exit\n"
            "exit:\n"
            "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
            "  ret void\n}\n\n";
  // The library's vector forms: the scalar sinf on each lane, in order.
  std::string Forms;
  for (unsigned W : {4u, 8u}) {
    std::string V = "<" + std::to_string(W) + " x float>";
    Forms += "define " + V + " @vsinf" + std::to_string(W) + "(" + V + " %x) {\n";
    std::string Last = "poison";
    for (unsigned K = 0; K < W; ++K) {
      std::string N = std::to_string(K);
      Forms += "  %e" + N + " = extractelement " + V + " %x, i32 " + N + "\n  %s" + N +
               " = call float @sinf(float %e" + N + ")\n  %r" + N + " = insertelement " + V +
               " " + Last + ", float %s" + N + ", i32 " + N + "\n";
      Last = "%r" + N;
    }
    Forms += "  ret " + V + " " + Last + "\n}\n\n";
  }
  // The by-value variants: the scalar body on each lane's pointer, the
  // last lane first, so that a lane's write would reach the pair of the
  // lane before it if they shared the memory.
  for (unsigned W : {4u, 8u}) {
    std::string R = "<" + std::to_string(W) + " x i32>", P = "<" + std::to_string(W) + " x ptr>";
    Forms += "define " + R + " @bv_take" + std::to_string(W) + "(" + P + " %s) #4 {\n";
    std::string Last = "poison";
    for (unsigned K = W; K-- > 0;) {
      std::string N = std::to_string(K);
      Forms += "  %p" + N + " = extractelement " + P + " %s, i32 " + N + "\n  %r" + N +
               " = call i32 @bv_lane(ptr %p" + N + ")\n  %v" + N + " = insertelement " + R +
               " " + Last + ", i32 %r" + N + ", i32 " + N + "\n";
      Last = "%v" + N;
    }
    Forms += "  ret " + R + " " + Last + "\n}\n\n";
  }
  std::string Source = CallRemainderKernels;
  Source.replace(Source.find("@LOOPS@"), 7, Text);
  Source.replace(Source.find("@SINF@"), 6, Forms);
  for (auto [Key, Value] : {std::pair<const char *, unsigned>{"@VF@", VF}, {"@UF@", UF}})
    for (size_t At; (At = Source.find(Key)) != std::string::npos;)
      Source.replace(At, 4, std::to_string(Value));
  return Source;
}

// A vector remainder decides its calls at its own factor: a variant or a
// library form of that width, or one call per lane. At VF 8, UF 2 (a
// remainder of VF 4) the 4-lane forms run in the remainder; a function
// whose only variant has 8 lanes gets a remainder of VF 8. At VF 4, UF 4
// the remainder keeps the main factor. Counts 0
// to 1003, bases 0 to VF + 1, the vector remainder on and off: bit for bit
// what the scalar loops write.
TEST_F(CodeGenLLVMJit, VectorRemaindersDecideTheirCallsAtTheirOwnFactor) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::vector<VecDesc> Forms;
  for (unsigned W : {4u, 8u})
    Forms.emplace_back("sinf", W == 4 ? "vsinf4" : "vsinf8", ElementCount::getFixed(W), false,
                       W == 4 ? "_ZGV_LLVM_N4v" : "_ZGV_LLVM_N8v", std::nullopt);
  const std::vector<std::string> Names = {"call_variants", "call_eight", "call_serial",
                                          "fcall_library", "call_byval"};
  for (auto [VF, UF] : {std::pair{8u, 2u}, {4u, 4u}}) {
    const std::string Source = callRemainderKernels(VF, UF);
    Compiled Scalar = compile(false, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    for (bool On : {true, false}) {
      Compiled Vector = [&] {
        BoolOptionOverrideT<true> Rem("vplan-enable-non-masked-vectorized-remainder", On);
        BoolOptionOverride Masked("vplan-enable-masked-variant", false);
        EXPECT_TRUE(Rem.found() && Masked.found());
        return compile(true, Source.c_str(), Forms);
      }();
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF) +
                             (On ? "" : ", no vector remainder");
      for (const std::string &Name : Names) {
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
        EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << " was not merged" << At;
        EXPECT_TRUE(is_contained(Vector.SourceLoops, Name)) << Name << At;
        // Whether calls made lane by lane pay in a remainder is
        // selection's to price.
        if (Name == "call_variants" || Name == "fcall_library" || Name == "call_byval") {
          EXPECT_EQ(On, is_contained(Vector.VectorRemainders, Name)) << Name << At;
        } else if (!On) {
          EXPECT_FALSE(is_contained(Vector.VectorRemainders, Name)) << Name << At;
        }
      }
      // With its 8-lane variant alone a remainder is of VF 8 (here, where
      // selection takes one) and calls it once more.
      if (VF == 8) {
        const bool Remainder = is_contained(Vector.VectorRemainders, "call_eight");
        EXPECT_EQ(Remainder ? 3 : 2, int(count(Vector.Callees.lookup("call_eight"), "mix8")))
            << At;
      }
      const std::vector<std::string> &MixCalls = Vector.Callees.lookup("call_variants");
      EXPECT_TRUE(is_contained(MixCalls, VF == 8 ? "mix8" : "mix4")) << At;
      EXPECT_EQ(On || VF == 4, is_contained(MixCalls, "mix4")) << At;
      EXPECT_FALSE(is_contained(Vector.Callees.lookup("call_eight"), "mix4")) << At;
      const std::vector<std::string> &SinCalls = Vector.Callees.lookup("fcall_library");
      EXPECT_EQ(On || VF == 4, is_contained(SinCalls, "vsinf4")) << At;
      // Each loop passes its own lanes' copies, made right before the call.
      const std::vector<std::string> &ByValCalls = Vector.Callees.lookup("call_byval");
      EXPECT_EQ(On || VF == 4, is_contained(ByValCalls, "bv_take4")) << At;
      EXPECT_EQ(VF == 8, is_contained(ByValCalls, "bv_take8")) << At;
      // Every count to 1003, past 3 VF UF + VF - 1.
      expectTableKernelsAgree(Scalar, Vector, Names, VF, 1003, VF * 31 + UF, At);
    }
  }
}

/// The sums and products the reduction optimizer keeps as vectors across
/// the merged loops, in `UnrollKernels`' form.
const UnrollReduction ChainReductions[] = {
    {"isum", "i32", "a", "ADD:TYPED", "%s.next = add i32 %s, %v"},
    {"imul", "i32", "a", "MUL:TYPED", "%s.next = mul i32 %s, %v"},
    // Lanes that hold negated partial sums, folded by addition.
    {"isub", "i32", "a", "SUB:TYPED", "%s.next = sub i32 %s, %v"},
    {"fsum", "float", "b", "ADD:TYPED", "%s.next = fadd reassoc float %s, %v"},
    {"fmul", "float", "b", "MUL:TYPED", "%s.next = fmul reassoc float %s, %v"},
};

// The reduction optimizer on and off over a main loop and its vector
// remainder, as selection picks them: VF 4 at UF 4 with a remainder of
// VF 4 (the factor kept), VF 8 at UF 2 and 8 and VF 16 with remainders of
// VF 4, whose accumulators the main loop narrows to four lanes after
// combining its partial sums (a tree of three levels at UF 8). On, the accumulator crosses into the remainder as a
// vector and one reduction with the start value makes the scalar; off,
// each loop reduces its own. A loop with two reductions keeps two chains;
// at VF 8 and UF 8 its remainder is of VF 8, the factor kept.
// Counts 0 to 3 VF UF + VF - 1 from every base 0 to VF + 1 elements past
// a 64-byte boundary: the integer sums and products equal the scalar
// loop's bit for bit both ways, the float ones agree within a relative
// 1e-5 of the magnitudes summed.
TEST_F(CodeGenLLVMJit, ReductionChainsKeepTheirAccumulatorsAcrossTheMergedLoops) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  // The two-chain loop costs more per iteration: selection takes a
  // remainder of the main factor after VF 8 at UF 8.
  struct Row {
    unsigned VF, UF, RemainderVF, TwoChainsRemainderVF;
  };
  for (const Row &R : {Row{4, 4, 4, 4}, Row{8, 2, 4, 4}, Row{8, 8, 4, 8}, Row{16, 1, 4, 4}}) {
    const std::string Source =
        unrollKernels(R.VF, R.UF, ChainReductions) + twoChainsKernel(R.VF, R.UF);
    const std::string At = " at VF " + std::to_string(R.VF) + ", UF " + std::to_string(R.UF);
    Compiled Scalar = compile(false, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    std::optional<Compiled> Vector[2];
    for (bool On : {false, true}) {
      BoolOptionOverride Opt("vplan-enable-reduction-optimization", On);
      ASSERT_TRUE(Opt.found());
      Vector[On].emplace(compile(true, Source.c_str()));
      ASSERT_TRUE(Vector[On]->Error.empty()) << Vector[On]->Error;
    }
    for (const UnrollReduction &Red : ChainReductions) {
      for (bool On : {false, true}) {
        const std::string What = std::string(Red.Name) + At + (On ? "" : ", optimizer off");
        const ChainShape S = Vector[On]->Chains.lookup(Red.Name);
        EXPECT_TRUE(is_contained(Vector[On]->Vectorised, Red.Name)) << What;
        EXPECT_TRUE(is_contained(Vector[On]->Merged, Red.Name)) << What;
        EXPECT_EQ(R.RemainderVF, S.RemainderVF) << What;
        EXPECT_EQ(On ? 1u : 2u, S.Reduces) << What;
      }
    }
    const int64_t MaxBase = R.VF + 1;
    const int32_t MaxN = int32_t(3 * R.VF * R.UF + R.VF - 1);
    const size_t Words = size_t(MaxBase + MaxN + 16);
    std::mt19937 Random(R.VF * 97 + R.UF);
    std::vector<uint32_t> A(Words), B(Words);
    for (size_t K = 0; K < Words; ++K) {
      A[K] = Random();
      float F = 0.75f + float(Random() % 4096) / 8192.0f;
      std::memcpy(&B[K], &F, 4);
    }
    for (const UnrollReduction &Red : ChainReductions) {
      const bool Float = Red.Ty == std::string("float");
      KernelFn *S = lookup(Scalar, Red.Name), *Off = lookup(*Vector[0], Red.Name),
               *On = lookup(*Vector[1], Red.Name);
      ASSERT_TRUE(S && Off && On) << Red.Name;
      for (int32_t N = 0; N <= MaxN; ++N)
        for (int64_t Base = 0; Base <= MaxBase; ++Base) {
          uint32_t Out[3];
          const float Start = 1.0f + float(N) / 64.0f;
          for (uint32_t &W : Out)
            W = Float ? std::bit_cast<uint32_t>(Start) : 0x12345u + uint32_t(N);
          S(A.data(), B.data(), &Out[0], N, Base);
          Off(A.data(), B.data(), &Out[1], N, Base);
          On(A.data(), B.data(), &Out[2], N, Base);
          const std::string What = std::string(Red.Name) + At + ", n " + std::to_string(N) +
                                   ", base " + std::to_string(Base);
          if (!Float) {
            EXPECT_EQ(Out[0], Out[1]) << What << ", optimizer off";
            EXPECT_EQ(Out[0], Out[2]) << What;
            continue;
          }
          // The magnitudes a reordering can round: the start and every
          // element, summed or multiplied as the loop does.
          double Scale = Start;
          for (int32_t K = 0; K < N; ++K) {
            float V = std::bit_cast<float>(B[size_t(Base + K)]);
            Scale = Red.Name == std::string("fsum") ? Scale + V : Scale * V;
          }
          const double Tolerance = 1e-5 * Scale;
          const float Ref = std::bit_cast<float>(Out[0]);
          EXPECT_NEAR(Ref, std::bit_cast<float>(Out[1]), Tolerance) << What << ", optimizer off";
          EXPECT_NEAR(Ref, std::bit_cast<float>(Out[2]), Tolerance) << What;
          EXPECT_NEAR(std::bit_cast<float>(Out[1]), std::bit_cast<float>(Out[2]), Tolerance)
              << What;
        }
    }
    // Both chains of one loop: one reduction each when on.
    for (bool On : {false, true}) {
      EXPECT_TRUE(is_contained(Vector[On]->Vectorised, "two")) << At;
      EXPECT_EQ(R.TwoChainsRemainderVF, Vector[On]->Chains.lookup("two").RemainderVF) << At;
      EXPECT_EQ(On ? 2u : 4u, Vector[On]->Chains.lookup("two").Reduces) << At;
    }
    KernelFn *S = lookup(Scalar, "two"), *Off = lookup(*Vector[0], "two"),
             *On = lookup(*Vector[1], "two");
    ASSERT_TRUE(S && Off && On);
    for (int32_t N = 0; N <= MaxN; ++N)
      for (int64_t Base = 0; Base <= MaxBase; ++Base) {
        uint32_t Out[3][2];
        for (auto &O : Out) {
          O[0] = 0x12345u + uint32_t(N);
          O[1] = std::bit_cast<uint32_t>(0.5f + float(N) / 32.0f);
        }
        S(A.data(), B.data(), Out[0], N, Base);
        Off(A.data(), B.data(), Out[1], N, Base);
        On(A.data(), B.data(), Out[2], N, Base);
        const std::string What = "two" + At + ", n " + std::to_string(N) + ", base " +
                                 std::to_string(Base);
        EXPECT_EQ(Out[0][0], Out[1][0]) << What << ", optimizer off";
        EXPECT_EQ(Out[0][0], Out[2][0]) << What;
        const float Ref = std::bit_cast<float>(Out[0][1]);
        const double Tolerance = 1e-5 * std::fabs(Ref);
        EXPECT_NEAR(Ref, std::bit_cast<float>(Out[1][1]), Tolerance) << What << ", optimizer off";
        EXPECT_NEAR(Ref, std::bit_cast<float>(Out[2][1]), Tolerance) << What;
      }
  }
}

/// Selection with masked remainders forced: the non-masked vector
/// remainder off and any gain enough for the masked one; `Check` keeps the
/// run-time test that leaves short remainders to the scalar loop.
struct MaskedRemaindersForced {
  explicit MaskedRemaindersForced(bool Check) : Check("vplan-enable-masked-rem-tc-runtime-check", Check) {}
  bool found() const {
    return NonMasked.found() && Gain.found() && GainHigh.found() && Check.found();
  }
  BoolOptionOverrideT<true> NonMasked{"vplan-enable-non-masked-vectorized-remainder", false};
  OptionOverrideT<int> Gain{"vplan-masked-remainder-gain-threshold", 0};
  OptionOverrideT<int> GainHigh{"vplan-masked-remainder-gain-threshold-high-vf-uf", 0};
  BoolOptionOverride Check;
};

/// `Text` with every occurrence of each key replaced by its value, built
/// afresh (no replacement in place).
std::string substituteKeys(StringRef Text,
                           ArrayRef<std::pair<StringRef, std::string>> Keys) {
  std::string Out;
  Out.reserve(Text.size());
  while (!Text.empty()) {
    size_t First = StringRef::npos;
    const std::pair<StringRef, std::string> *Found = nullptr;
    for (const auto &Key : Keys)
      if (size_t At = Text.find(Key.first); At < First) {
        First = At;
        Found = &Key;
      }
    if (!Found) {
      Out += Text;
      break;
    }
    Out += Text.take_front(First);
    Out += Found->second;
    Text = Text.drop_front(First + Found->first.size());
  }
  return Out;
}

/// The element-wise remainder kernels at `VF`.
std::string remainderKernels(unsigned VF) {
  return substituteKeys(RemainderKernels,
                        {{"@VF@", std::to_string(VF)}, {"@EXACT@", std::to_string(2 * VF)}});
}

/// `Source` with its SIMD loops asking for a vector remainder at `VF`
/// alone: the vector-length pragma in place of the SIMD length, and the
/// vector-remainder pragma, which takes the masked remainder when no
/// non-masked one of a smaller factor is cheaper.
std::string withVectorRemainderPragmas(std::string Source, unsigned VF) {
  const std::string SimdLen = ", \"QUAL.OMP.SIMDLEN\"(i32 " + std::to_string(VF) + ")";
  for (size_t At; (At = Source.find(SimdLen)) != std::string::npos;)
    Source.erase(At, SimdLen.size());
  const std::string Pragmas = "!91 = !{!\"llvm.loop.zemyx.vector.vectorlength\", i32 " +
                              std::to_string(VF) +
                              "}\n!92 = !{!\"llvm.loop.zemyx.vector.vecremainder\"}\n";
  // The unrolled table's loops carry their unroll count in !0; the others
  // get a loop ID of their own.
  const std::string Unrolled = "!0 = distinct !{!0, !1}";
  if (size_t At = Source.find(Unrolled); At != std::string::npos)
    Source.replace(At, Unrolled.size(), "!0 = distinct !{!0, !1, !91, !92}");
  const std::string Latch = "br i1 %c, label %loop, label %done\n";
  for (size_t At = 0; (At = Source.find(Latch, At)) != std::string::npos;) {
    Source.replace(At, Latch.size(), "br i1 %c, label %loop, label %done, !llvm.loop !90\n");
    At += Latch.size();
  }
  return Source + "!90 = distinct !{!90, !91, !92}\n" + Pragmas;
}

/// A loop whose counter is read after it, and nothing else: its final
/// comes from whichever loop ran last.
const char *const CountOutKernel = R"(
define void @count_out(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %w = xor i32 %va, %i
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %count = phi i32 [ %i.next, %loop ]
  store i32 %count, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

// Masked remainders, forced by the pragmas (the masked loop takes every
// iteration the main loop leaves) and taken by selection with any gain
// enough (a scalar remainder after it takes remainders below its
// threshold): element-wise loops (a guarded store among them) and the
// reductions of the unrolled table (integer, signed maximum, float sums, a
// conditional sum), each resumed from what the main loop leaves, and a
// value read after the loop ("liveout_rt"), taken from the highest lane the
// last masked iteration kept. Counts 0 to 3 VF UF + VF - 1 from every base
// 0 to VF + 1 elements past a 64-byte boundary must compute what the
// scalar loop does, and so must the loops that keep the scalar remainder:
// the counter read at its last iteration.
TEST_F(CodeGenLLVMJit, MaskedRemaindersComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Elements[] = {"add",     "guarded", "pointer",    "stride3",
                                  "iv_last", "exact",   "liveout_rt", "count_out"};
  std::vector<std::string> Tables = {"uadd", "ind_last", "ubypass"};
  for (const UnrollReduction &R : UnrollReductions)
    Tables.push_back(R.Name);
  // Where the pragmas take the masked loop, and where selection's costs
  // do: after an unrolled main loop, all but the ordered float sum, whose
  // masked loop costs more than its scalar iterations.
  const std::vector<const char *> All = {"uadd", "ubypass", "isum", "isub", "imax",
                                         "fsum_reassoc", "fsum_ordered", "icond"};
  std::vector<const char *> Unrolled = All;
  Unrolled.erase(find_if(Unrolled, [](const char *N) { return StringRef(N) == "fsum_ordered"; }),
                 Unrolled.end());
  struct Case {
    unsigned VF, UF;
    bool Pragmas;
    std::vector<const char *> Masked, MaskedElements;
  };
  const Case Cases[] = {
      {4, 1, true, All, {"add", "guarded", "pointer", "count_out", "liveout_rt"}},
      {8, 1, true, All, {"add", "guarded", "pointer", "count_out", "liveout_rt"}},
      {16, 1, true, All, {"add", "guarded", "pointer", "count_out", "liveout_rt"}},
      {8, 1, false, {"uadd", "ubypass", "icond"}, {"add", "guarded", "liveout_rt"}},
      {8, 2, false, Unrolled, {}}};
  for (const Case &C : Cases) {
    const unsigned VF = C.VF, UF = C.UF;
    if (VF == 16 && !sys::getHostCPUFeatures().lookup("avx512f"))
      continue;
    const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF) +
                           (C.Pragmas ? ", pragmas" : ", selection");
    auto Prepare = [&](std::string Source) {
      return C.Pragmas ? withVectorRemainderPragmas(std::move(Source), VF) : Source;
    };
    auto CompileVector = [&](const std::string &Source) {
      MaskedRemaindersForced Forced(true);
      EXPECT_TRUE(Forced.found());
      return compile(true, Source.c_str());
    };
    std::string Source = Prepare(unrollKernels(VF, UF));
    Compiled Scalar = compile(false, Source.c_str()), Vector = CompileVector(Source);
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const char *Name : C.Masked) {
      EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << At;
      EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << At;
    }
    for (const std::string &Name : Tables)
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
    expectTableKernelsAgree(Scalar, Vector, Tables, VF, int32_t(3 * VF * UF + VF - 1),
                            VF * 5 + UF, At);
    if (UF != 1)
      continue;
    std::string ElementSource = remainderKernels(VF) + CountOutKernel;
    for (size_t At; (At = ElementSource.find("@VF@")) != std::string::npos;)
      ElementSource.replace(At, 4, std::to_string(VF));
    ElementSource = Prepare(std::move(ElementSource));
    Compiled ScalarElements = compile(false, ElementSource.c_str());
    Compiled VectorElements = CompileVector(ElementSource);
    ASSERT_TRUE(ScalarElements.Error.empty()) << ScalarElements.Error;
    ASSERT_TRUE(VectorElements.Error.empty()) << VectorElements.Error;
    for (const char *Name : C.MaskedElements)
      EXPECT_TRUE(is_contained(VectorElements.MaskedRemainders, Name)) << Name << At;
    for (const char *Name : {"iv_last", "exact"})
      EXPECT_FALSE(is_contained(VectorElements.MaskedRemainders, Name)) << Name << At;
    expectElementKernelsAgree(ScalarElements, VectorElements, Elements,
                              int32_t(3 * VF + VF - 1), VF + 1, VF + 3, At);
  }
}

/// Minimum loops beside the unrolled table's maximum, which the reduction
/// optimizer leaves as they are.
const UnrollReduction MinimumReductions[] = {
    {"imin", "i32", "a", "MIN:TYPED", "%s.next = call i32 @llvm.smin.i32(i32 %s, i32 %v)"},
    {"fmin", "float", "b", "MIN:TYPED",
     "%s.next = call float @llvm.minnum.f32(float %s, float %v)"},
};

bool isMinMaxReduction(const UnrollReduction &R) {
  return StringRef(R.Clause).starts_with("MAX") || StringRef(R.Clause).starts_with("MIN");
}

// Reduction chains into a masked remainder that is the last loop: the
// main loop's accumulator crosses into the masked loop as a vector (the
// identity where the main loop is skipped), whose blend keeps the lanes
// past the count, and one reduction with the start value makes the scalar
// after it; with the optimizer off each loop reduces its own. Rows: the
// masked remainder forced by the pragmas at VF 4, 8 and 16 (AVX-512
// hosts), and taken by selection after VF 8 at UF 2 without the run-time
// check. With the check, a scalar remainder behind the threshold needs a
// scalar from the main loop's final: the optimizer stops and both loops
// keep their reductions. Minimum and maximum loops are never collected.
// The optimizer on, off, masked variants off (the scalar remainder) and
// the scalar loop, over counts 0 to 3 VF UF + VF + 1 from every base 0 to
// VF + 1 elements past a 64-byte boundary: integer sums and products (of
// words that wrap) bit for bit, minima and maxima exactly, float sums and
// products within a relative 1e-5 of the magnitudes.
TEST_F(CodeGenLLVMJit, ReductionChainsKeepTheirAccumulatorsIntoMaskedRemainders) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  // The chains, an ordered float sum, a conditional sum, minima and a
  // maximum.
  std::vector<UnrollReduction> Reductions(std::begin(ChainReductions), std::end(ChainReductions));
  for (const UnrollReduction &R : UnrollReductions)
    if (is_contained({StringRef("fsum_ordered"), StringRef("icond"), StringRef("imax")}, R.Name))
      Reductions.push_back(R);
  Reductions.insert(Reductions.end(), std::begin(MinimumReductions), std::end(MinimumReductions));
  struct Row {
    unsigned VF, UF;
    bool Pragmas, Check;
  };
  const Row Rows[] = {
      {4, 1, true, false}, {8, 1, true, false}, {16, 1, true, false},
      {8, 2, false, false}, {8, 2, false, true}};
  for (const Row &R : Rows) {
    if (R.VF == 16 && !sys::getHostCPUFeatures().lookup("avx512f"))
      continue;
    const std::string At = " at VF " + std::to_string(R.VF) + ", UF " + std::to_string(R.UF) +
                           (R.Pragmas ? ", pragmas" : R.Check ? ", selection, threshold"
                                                              : ", selection");
    std::string Source = "declare i32 @llvm.smin.i32(i32, i32)\n"
                         "declare float @llvm.minnum.f32(float, float)\n" +
                         unrollKernels(R.VF, R.UF, Reductions) + twoChainsKernel(R.VF, R.UF);
    if (R.Pragmas) {
      Source = withVectorRemainderPragmas(std::move(Source), R.VF);
      const std::string TwoID = "!2 = distinct !{!2, !3}";
      Source.replace(Source.find(TwoID), TwoID.size(), "!2 = distinct !{!2, !3, !91, !92}");
    }
    Compiled Scalar = compile(false, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    // 0: optimizer on, 1: off, 2: masked variants off.
    std::optional<Compiled> Vector[3];
    for (unsigned K = 0; K < 3; ++K) {
      MaskedRemaindersForced Forced(R.Check);
      BoolOptionOverride Opt("vplan-enable-reduction-optimization", K != 1);
      BoolOptionOverride Masked("vplan-enable-masked-variant", K != 2);
      ASSERT_TRUE(Forced.found() && Opt.found() && Masked.found());
      Vector[K].emplace(compile(true, Source.c_str()));
      ASSERT_TRUE(Vector[K]->Error.empty()) << Vector[K]->Error;
    }
    // Selection keeps the scalar remainder where one masked iteration
    // costs more than the scalar ones: one reduction either way.
    auto ExpectShape = [&](StringRef Name, unsigned Chains, bool Collected) {
      const std::string What = Name.str() + At;
      const bool Masked = R.Pragmas || (Name != "imul" && Name != "fsum_ordered");
      for (unsigned K = 0; K < 3; ++K) {
        EXPECT_TRUE(is_contained(Vector[K]->Vectorised, Name)) << What << ", build " << K;
        EXPECT_EQ(Masked && K != 2, is_contained(Vector[K]->MaskedRemainders, Name))
            << What << ", build " << K;
      }
      const unsigned Off = Masked ? 2 * Chains : Chains;
      EXPECT_EQ(Masked && Collected && !R.Check ? Chains : Off,
                Vector[0]->Chains.lookup(Name).Reduces)
          << What;
      EXPECT_EQ(Off, Vector[1]->Chains.lookup(Name).Reduces) << What << ", optimizer off";
    };
    for (const UnrollReduction &Red : Reductions)
      ExpectShape(Red.Name, 1, !isMinMaxReduction(Red));
    ExpectShape("two", 2, true);

    const int64_t MaxBase = R.VF + 1;
    const int32_t MaxN = int32_t(3 * R.VF * R.UF + R.VF + 1);
    const size_t Words = size_t(MaxBase + MaxN + 16);
    std::mt19937 Random(R.VF * 131 + R.UF * 7 + R.Check);
    std::vector<uint32_t> A(Words), B(Words);
    for (size_t K = 0; K < Words; ++K) {
      A[K] = Random();
      B[K] = std::bit_cast<uint32_t>(0.75f + float(Random() % 4096) / 8192.0f);
    }
    auto Lookup = [&](const char *Name, KernelFn *(&Fns)[4]) {
      Fns[0] = lookup(Scalar, Name);
      for (unsigned K = 0; K < 3; ++K)
        Fns[K + 1] = lookup(*Vector[K], Name);
      return all_of(Fns, [](KernelFn *F) { return F != nullptr; });
    };
    for (const UnrollReduction &Red : Reductions) {
      const bool Float = Red.Ty == std::string("float");
      const bool Exact = !Float || isMinMaxReduction(Red);
      const bool Product = StringRef(Red.Clause).starts_with("MUL");
      KernelFn *Fns[4];
      ASSERT_TRUE(Lookup(Red.Name, Fns)) << Red.Name;
      for (int32_t N = 0; N <= MaxN; ++N)
        for (int64_t Base = 0; Base <= MaxBase; ++Base) {
          const float Start = 1.0f + float(N) / 64.0f;
          uint32_t Out[4];
          for (unsigned K = 0; K < 4; ++K) {
            Out[K] = Float ? std::bit_cast<uint32_t>(Start) : 0x12345u + uint32_t(N);
            Fns[K](A.data(), B.data(), &Out[K], N, Base);
          }
          const std::string What = std::string(Red.Name) + At + ", n " + std::to_string(N) +
                                   ", base " + std::to_string(Base);
          double Scale = Start;
          for (int32_t K = 0; K < N; ++K) {
            double V = std::bit_cast<float>(B[size_t(Base + K)]);
            Scale = Product ? Scale * V : Scale + V;
          }
          for (unsigned K = 1; K < 4; ++K) {
            if (Exact) {
              EXPECT_EQ(Out[0], Out[K]) << What << ", build " << K - 1;
              continue;
            }
            EXPECT_NEAR(std::bit_cast<float>(Out[0]), std::bit_cast<float>(Out[K]), 1e-5 * Scale)
                << What << ", build " << K - 1;
          }
        }
    }
    KernelFn *Fns[4];
    ASSERT_TRUE(Lookup("two", Fns));
    for (int32_t N = 0; N <= MaxN; ++N)
      for (int64_t Base = 0; Base <= MaxBase; ++Base) {
        uint32_t Out[4][2];
        for (unsigned K = 0; K < 4; ++K) {
          Out[K][0] = 0x12345u + uint32_t(N);
          Out[K][1] = std::bit_cast<uint32_t>(0.5f + float(N) / 32.0f);
          Fns[K](A.data(), B.data(), Out[K], N, Base);
        }
        const std::string What =
            "two" + At + ", n " + std::to_string(N) + ", base " + std::to_string(Base);
        const float Ref = std::bit_cast<float>(Out[0][1]);
        for (unsigned K = 1; K < 4; ++K) {
          EXPECT_EQ(Out[0][0], Out[K][0]) << What << ", build " << K - 1;
          EXPECT_NEAR(Ref, std::bit_cast<float>(Out[K][1]), 1e-5 * std::fabs(Ref))
              << What << ", build " << K - 1;
        }
      }
  }
}

/// A sum of the 32-bit counter itself, so that counts up to the counter's
/// reach need no memory: out[0] += 0 + 1 + ... + (n - 1), wrapping.
const char *const CounterSumKernel = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @counter_sum(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %out
  store i32 %s0, ptr %sp
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %s.next = add i32 %s, %i
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %out
  ret void
}
)";

// The chain into a masked remainder at the edge of a 32-bit counter: the
// masked loop runs what the main loop leaves of counts up to 2^31 - 1, the
// sum wraps many times, and the one reduction after both loops must give
// the closed form (start + n (n - 1) / 2 modulo 2^32), optimizer on and off.
TEST_F(CodeGenLLVMJit, MaskedRemainderChainsHoldAtTheCounterReach) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::string Source = withVectorRemainderPragmas(CounterSumKernel, 8);
  std::optional<Compiled> Vector[2];
  for (bool On : {false, true}) {
    BoolOptionOverride Opt("vplan-enable-reduction-optimization", On);
    ASSERT_TRUE(Opt.found());
    Vector[On].emplace(compile(true, Source.c_str()));
    ASSERT_TRUE(Vector[On]->Error.empty()) << Vector[On]->Error;
    EXPECT_TRUE(is_contained(Vector[On]->MaskedRemainders, "counter_sum"));
    EXPECT_EQ(On ? 1u : 2u, Vector[On]->Chains.lookup("counter_sum").Reduces);
  }
  constexpr int32_t Max = INT32_MAX;
  for (int32_t N : {0, 1, 7, 9, Max - 15, Max - 8, Max - 7, Max - 1, Max})
    for (bool On : {false, true}) {
      KernelFn *F = lookup(*Vector[On], "counter_sum");
      ASSERT_TRUE(F);
      uint32_t Out = 0x9e3779b9u;
      const uint32_t Expected = Out + uint32_t(uint64_t(N) * uint64_t(N > 0 ? N - 1 : 0) / 2);
      F(nullptr, nullptr, &Out, N, 0);
      EXPECT_EQ(Expected, Out) << "n " << N << (On ? "" : ", optimizer off");
    }
}

/// A SIMD loop of `VF` lanes taking the sine and the cosine of a[base + i]
/// with the sincos intrinsic of float (`sincos_f`) or double (`sincos_d`),
/// sines to out[i] and cosines to b[i], and the same for the positive
/// angles only (`sincos_if_f`, `sincos_if_d`); and the library's vector forms of
/// sincosf and sincos at that width, unmasked and masked (the mask
/// ignored: every lane may compute), which run the C functions lane by
/// lane.
/// The sincos kernels at `VF` with the vector forms of `FormVF` lanes (the
/// masked form gives NaN on the lanes its mask leaves off).
std::string sincosKernels(unsigned VF, unsigned FormVF = 0) {
  if (FormVF == 0)
    FormVF = VF;
  std::string S = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare { float, float } @llvm.sincos.f32(float)
declare { double, double } @llvm.sincos.f64(double)
declare void @sincosf(float, ptr, ptr)
declare void @sincos(double, ptr, ptr)
)";
  const char *const Loop = R"(
define void @sincos_@S@(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @LOOPVF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds @T@, ptr %a, i64 %g
  %x = load @T@, ptr %pa, align 4
  %r = call { @T@, @T@ } @llvm.sincos.@L@(@T@ %x)
  %s = extractvalue { @T@, @T@ } %r, 0
  %c = extractvalue { @T@, @T@ } %r, 1
  %ps = getelementptr inbounds @T@, ptr %out, i64 %ie
  store @T@ %s, ptr %ps, align 4
  %pc = getelementptr inbounds @T@, ptr %b, i64 %ie
  store @T@ %c, ptr %pc, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cnd = icmp slt i32 %i.next, %n
  br i1 %cnd, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @sincos_if_@S@(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @LOOPVF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds @T@, ptr %a, i64 %g
  %x = load @T@, ptr %pa, align 4
  %pos = fcmp ogt @T@ %x, 0.0
  br i1 %pos, label %then, label %latch
then:
  %r = call { @T@, @T@ } @llvm.sincos.@L@(@T@ %x)
  %s = extractvalue { @T@, @T@ } %r, 0
  %c = extractvalue { @T@, @T@ } %r, 1
  %ps = getelementptr inbounds @T@, ptr %out, i64 %ie
  store @T@ %s, ptr %ps, align 4
  %pc = getelementptr inbounds @T@, ptr %b, i64 %ie
  store @T@ %c, ptr %pc, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %cnd = icmp slt i32 %i.next, %n
  br i1 %cnd, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @sincos_priv_@S@(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %sp = alloca @T@
  %cp = alloca @T@
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @LOOPVF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %sp, @T@ 0.0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %cp, @T@ 0.0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds @T@, ptr %a, i64 %g
  %x = load @T@, ptr %pa, align 4
  call void @@C@(@T@ %x, ptr %sp, ptr %cp)
  %s = load @T@, ptr %sp
  %c = load @T@, ptr %cp
  %ps = getelementptr inbounds @T@, ptr %out, i64 %ie
  store @T@ %s, ptr %ps, align 4
  %pc = getelementptr inbounds @T@, ptr %b, i64 %ie
  store @T@ %c, ptr %pc, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cnd = icmp slt i32 %i.next, %n
  br i1 %cnd, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @sincos_priv_if_@S@(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %sp = alloca @T@
  %cp = alloca @T@
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @LOOPVF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %sp, @T@ 0.0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %cp, @T@ 0.0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds @T@, ptr %a, i64 %g
  %x = load @T@, ptr %pa, align 4
  %pos = fcmp ogt @T@ %x, 0.0
  br i1 %pos, label %then, label %latch
then:
  call void @@C@(@T@ %x, ptr %sp, ptr %cp)
  %s = load @T@, ptr %sp
  %c = load @T@, ptr %cp
  %ps = getelementptr inbounds @T@, ptr %out, i64 %ie
  store @T@ %s, ptr %ps, align 4
  %pc = getelementptr inbounds @T@, ptr %b, i64 %ie
  store @T@ %c, ptr %pc, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %cnd = icmp slt i32 %i.next, %n
  br i1 %cnd, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define { <@VF@ x @T@>, <@VF@ x @T@> } @vsincos_@S@@VF@(<@VF@ x @T@> %x) {
entry:
  %sp = alloca @T@
  %cp = alloca @T@
  br label %lane
lane:
  %k = phi i32 [ 0, %entry ], [ %k.next, %lane ]
  %vs = phi <@VF@ x @T@> [ poison, %entry ], [ %vs.next, %lane ]
  %vc = phi <@VF@ x @T@> [ poison, %entry ], [ %vc.next, %lane ]
  %e = extractelement <@VF@ x @T@> %x, i32 %k
  call void @@C@(@T@ %e, ptr %sp, ptr %cp)
  %s = load @T@, ptr %sp
  %c = load @T@, ptr %cp
  %vs.next = insertelement <@VF@ x @T@> %vs, @T@ %s, i32 %k
  %vc.next = insertelement <@VF@ x @T@> %vc, @T@ %c, i32 %k
  %k.next = add nuw nsw i32 %k, 1
  %more = icmp ult i32 %k.next, @VF@
  br i1 %more, label %lane, label %out
out:
  %r0 = insertvalue { <@VF@ x @T@>, <@VF@ x @T@> } poison, <@VF@ x @T@> %vs.next, 0
  %r1 = insertvalue { <@VF@ x @T@>, <@VF@ x @T@> } %r0, <@VF@ x @T@> %vc.next, 1
  ret { <@VF@ x @T@>, <@VF@ x @T@> } %r1
}

define { <@VF@ x @T@>, <@VF@ x @T@> } @vsincos_@S@@VF@_mask(<@VF@ x @T@> %x, <@VF@ x @I@> %m) {
entry:
  %r = call { <@VF@ x @T@>, <@VF@ x @T@> } @vsincos_@S@@VF@(<@VF@ x @T@> %x)
  %on = icmp ne <@VF@ x @I@> %m, zeroinitializer
  %s = extractvalue { <@VF@ x @T@>, <@VF@ x @T@> } %r, 0
  %c = extractvalue { <@VF@ x @T@>, <@VF@ x @T@> } %r, 1
  %s.on = select <@VF@ x i1> %on, <@VF@ x @T@> %s, <@VF@ x @T@> splat (@T@ 0x7FF8000000000000)
  %c.on = select <@VF@ x i1> %on, <@VF@ x @T@> %c, <@VF@ x @T@> splat (@T@ 0x7FF8000000000000)
  %r0 = insertvalue { <@VF@ x @T@>, <@VF@ x @T@> } poison, <@VF@ x @T@> %s.on, 0
  %r1 = insertvalue { <@VF@ x @T@>, <@VF@ x @T@> } %r0, <@VF@ x @T@> %c.on, 1
  ret { <@VF@ x @T@>, <@VF@ x @T@> } %r1
}
)";
  struct Form {
    const char *S, *T, *L, *C, *I;
  };
  for (const Form &F : {Form{"f", "float", "f32", "sincosf", "i32"},
                        Form{"d", "double", "f64", "sincos", "i64"}}) {
    std::string Text = Loop;
    const std::pair<const char *, std::string> Keys[] = {
        {"@LOOPVF@", std::to_string(VF)}, {"@VF@", std::to_string(FormVF)}, {"@S@", F.S},
        {"@T@", F.T},
        {"@L@", F.L},                 {"@C@", F.C}, {"@I@", F.I}};
    for (const auto &[Key, Value] : Keys)
      for (size_t At; (At = Text.find(Key)) != std::string::npos;)
        Text.replace(At, std::strlen(Key), Value);
    S += Text;
  }
  return S;
}

// The sincos intrinsic whose members are read one by one takes the
// library's vector sincos of the loop's factor: one call per vector
// iteration returns the sines and the cosines, where the pre-flight
// declined the loop before and it stayed scalar, as it still does without
// the vector forms. Float and double at VF 4 and 8, over counts 0 to
// 3 VF + VF + 1 from every base 0 to VF + 1 elements: the sines and
// cosines equal the scalar loop's bit for bit (both come from the C
// function), and the words around what the loop writes stay.
TEST_F(CodeGenLLVMJit, SincosIntrinsicsTakeTheLibrarysVectorSincos) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  for (unsigned VF : {4u, 8u}) {
    const std::string Source = sincosKernels(VF);
    const std::string At = " at VF " + std::to_string(VF);
    // The forms' names and prefixes, which the descriptions refer to.
    std::string Text[4][2];
    std::vector<VecDesc> Forms;
    for (unsigned K = 0; K < 4; ++K) {
      const bool Double = K >= 2, Masked = K % 2 != 0;
      Text[K][0] = std::string("vsincos_") + (Double ? "d" : "f") + std::to_string(VF) +
                   (Masked ? "_mask" : "");
      Text[K][1] = std::string("_ZGV_LLVM_") + (Masked ? "M" : "N") + std::to_string(VF) + "v";
      Forms.emplace_back(Double ? "sincos" : "sincosf", Text[K][0], ElementCount::getFixed(VF),
                         Masked, Text[K][1], std::nullopt);
    }
    Compiled Scalar = compile(false, Source.c_str());
    Compiled Vector = compile(true, Source.c_str(), Forms);
    Compiled Unknown = compile(true, Source.c_str());
    for (const Compiled *C : {&Scalar, &Vector, &Unknown})
      ASSERT_TRUE(C->Error.empty()) << C->Error;
    // The guarded call takes the masked form. The library's sincos with
    // private outputs: the vector sincos stores each lane's results into
    // its private copies, and the source loop, as the scalar remainder,
    // calls the scalar sincos with the originals; without the vector forms
    // the calls are made lane by lane.
    const char *const Names[] = {"sincos_f",    "sincos_d",      "sincos_if_f",
                                 "sincos_if_d", "sincos_priv_f", "sincos_priv_d"};
    for (const char *Name : Names) {
      const bool Guarded = StringRef(Name).starts_with("sincos_if_");
      const std::string Form = std::string("vsincos_") + StringRef(Name).back() +
                               std::to_string(VF) + (Guarded ? "_mask" : "");
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At;
      EXPECT_TRUE(is_contained(Vector.Callees.lookup(Name), Form)) << Name << At;
      if (StringRef(Name).starts_with("sincos_priv_")) {
        EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << At;
        EXPECT_TRUE(is_contained(Vector.SourceLoops, Name)) << Name << At;
        continue;
      }
      EXPECT_FALSE(is_contained(Unknown.Vectorised, Name)) << Name << At << ", no vector forms";
    }
    const int64_t MaxBase = VF + 1;
    const int32_t MaxN = int32_t(3 * VF + VF + 1);
    const size_t Count = size_t(MaxBase + MaxN + 16);
    std::mt19937 Random(VF * 17 + 5);
    std::vector<float> AF(Count);
    std::vector<double> AD(Count);
    for (size_t K = 0; K < Count; ++K) {
      AF[K] = float(int32_t(Random() % 20001) - 10000) / 500.0f;
      AD[K] = double(int32_t(Random() % 20001) - 10000) / 300.0;
    }
    // Angles where the reduction matters: zeros of both signs, a large
    // multiple, a tiny value.
    AF[1] = -0.0f, AF[2] = 1e6f, AF[3] = 1e-30f;
    AD[1] = -0.0, AD[2] = 1e15, AD[3] = 1e-300;
    for (const std::string Name : Names) {
      const bool Double = Name.back() == 'd';
      KernelFn *SF = lookup(Scalar, Name.c_str()), *VFn = lookup(Vector, Name.c_str());
      ASSERT_TRUE(SF && VFn) << Name;
      const size_t Bytes = Count * (Double ? 8 : 4);
      void *A = Double ? static_cast<void *>(AD.data()) : static_cast<void *>(AF.data());
      for (int32_t N = 0; N <= MaxN; ++N)
        for (int64_t Base = 0; Base <= MaxBase; ++Base) {
          std::vector<uint8_t> Out[2], Cos[2];
          for (unsigned K = 0; K < 2; ++K) {
            Out[K].assign(Bytes, 0x7f);
            Cos[K].assign(Bytes, 0x7f);
          }
          SF(A, Cos[0].data(), Out[0].data(), N, Base);
          VFn(A, Cos[1].data(), Out[1].data(), N, Base);
          const std::string What = Name + At + ", n " + std::to_string(N) + ", base " +
                                   std::to_string(Base);
          EXPECT_TRUE(Out[0] == Out[1]) << What << ", sines";
          EXPECT_TRUE(Cos[0] == Cos[1]) << What << ", cosines";
        }
    }
  }
}

// Library forms of another width than the loop's factor. Forms of 4 lanes
// at VF 8 and 16: the C library's sincos (through private outputs, and so
// under a lane condition, where each call takes its part of the mask) is
// called twice or four times a vector iteration, each call on its own lanes;
// the intrinsic's decisions do not pump it, and its loops stay as they
// were. Only masked forms of 8 lanes at VF 4: every kernel calls the 8-lane
// masked form once, on its lanes padded and a mask whose padding is off, and
// keeps the first 4 lanes. The masked forms give NaN on the lanes their mask
// leaves off, so a lane that met the wrong part of the mask would show.
// Sines and cosines equal the scalar loop's bit for bit, over counts 0 to
// 3 VF + VF + 1 from every base 0 to VF + 1 elements.
TEST_F(CodeGenLLVMJit, LibraryFormsOfOtherWidthsRunEachLaneOnItsOwnPart) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Names[] = {"sincos_f",      "sincos_d",        "sincos_if_f",
                               "sincos_if_d",   "sincos_priv_f",   "sincos_priv_d",
                               "sincos_priv_if_f", "sincos_priv_if_d"};
  struct Case {
    unsigned VF, FormVF;
    bool OnlyMasked;
  };
  for (const Case &T : {Case{8, 4, false}, Case{16, 4, false}, Case{4, 8, true}}) {
    const std::string Source = sincosKernels(T.VF, T.FormVF);
    const std::string At = " at VF " + std::to_string(T.VF) + " with forms of " +
                           std::to_string(T.FormVF);
    std::string Text[4][2];
    std::vector<VecDesc> Forms;
    for (unsigned K = 0; K < 4; ++K) {
      const bool Double = K >= 2, Masked = K % 2 != 0;
      if (T.OnlyMasked && !Masked)
        continue;
      Text[K][0] = std::string("vsincos_") + (Double ? "d" : "f") + std::to_string(T.FormVF) +
                   (Masked ? "_mask" : "");
      Text[K][1] = std::string("_ZGV_LLVM_") + (Masked ? "M" : "N") + std::to_string(T.FormVF) + "v";
      Forms.emplace_back(Double ? "sincos" : "sincosf", Text[K][0],
                         ElementCount::getFixed(T.FormVF), Masked, Text[K][1], std::nullopt);
    }
    Compiled Scalar = compile(false, Source.c_str());
    Compiled Vector = compile(true, Source.c_str(), Forms);
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const char *Name : Names) {
      const bool Pumped = T.FormVF < T.VF;
      if (Pumped && !StringRef(Name).starts_with("sincos_priv_"))
        continue;
      const bool Guarded = StringRef(Name).contains("_if_");
      const std::string Form = std::string("vsincos_") + StringRef(Name).back() +
                               std::to_string(T.FormVF) +
                               (Guarded || T.OnlyMasked ? "_mask" : "");
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At;
      const std::vector<std::string> Callees = Vector.Callees.lookup(Name);
      EXPECT_EQ(count(Callees, Form), Pumped ? std::ptrdiff_t(T.VF / T.FormVF) : 1)
          << Name << At << ": " << Form;
    }
    const int64_t MaxBase = T.VF + 1;
    const int32_t MaxN = int32_t(3 * T.VF + T.VF + 1);
    const size_t Count = size_t(MaxBase + MaxN + 16);
    std::mt19937 Random(T.VF * 31 + T.FormVF);
    std::vector<float> AF(Count);
    std::vector<double> AD(Count);
    for (size_t K = 0; K < Count; ++K) {
      AF[K] = float(int32_t(Random() % 20001) - 10000) / 500.0f;
      AD[K] = double(int32_t(Random() % 20001) - 10000) / 300.0;
    }
    for (const std::string Name : Names) {
      const bool Double = Name.back() == 'd';
      KernelFn *SF = lookup(Scalar, Name.c_str()), *VFn = lookup(Vector, Name.c_str());
      ASSERT_TRUE(SF && VFn) << Name;
      const size_t Bytes = Count * (Double ? 8 : 4);
      void *A = Double ? static_cast<void *>(AD.data()) : static_cast<void *>(AF.data());
      for (int32_t N = 0; N <= MaxN; ++N)
        for (int64_t Base = 0; Base <= MaxBase; ++Base) {
          std::vector<uint8_t> Out[2], Cos[2];
          for (unsigned K = 0; K < 2; ++K) {
            Out[K].assign(Bytes, 0x7f);
            Cos[K].assign(Bytes, 0x7f);
          }
          SF(A, Cos[0].data(), Out[0].data(), N, Base);
          VFn(A, Cos[1].data(), Out[1].data(), N, Base);
          const std::string What = Name + At + ", n " + std::to_string(N) + ", base " +
                                   std::to_string(Base);
          EXPECT_TRUE(Out[0] == Out[1]) << What << ", sines";
          EXPECT_TRUE(Cos[0] == Cos[1]) << What << ", cosines";
        }
    }
  }
}

// Masked remainders after a peel, taken by selection with any gain (the
// non-masked remainder off; at VF 8, where one masked iteration costs
// less than the scalar ones), with their run-time check and without it:
// the peel is static (arrays aligned to 64 bytes, constant offsets 3 and
// VF + 1) or dynamic (forced, from every base 0 to 15 elements past a
// 64-byte boundary), the vector loop starts where it stopped and the
// masked loop runs what the vector loop leaves; counts too short for the
// peel and a vector step go to the scalar remainder behind it. Masked
// variants on against off and against the scalar loops, bit for bit.
TEST_F(CodeGenLLVMJit, MaskedRemaindersAfterPeelsComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<std::string> Elements = {"add",     "guarded", "pointer",   "stride3",
                                             "iv_last", "exact",   "liveout_rt"};
  const std::vector<std::string> Reductions = {"uadd", "isum", "imax", "icond"};
  for (bool Check : {true, false})
    for (unsigned VF : {4u, 8u}) {
      auto Build = [&](const std::string &Source, bool Masked, bool Dynamic) {
        MaskedRemaindersForced Forced(Check);
        BoolOptionOverride Variants("vplan-enable-masked-variant", Masked);
        BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", Dynamic);
        BoolOptionOverride Force("vplan-force-dyn-alignment", Dynamic);
        BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
        EXPECT_TRUE(Forced.found() && Variants.found() && Peeling.found() && Force.found() &&
                    Min.found());
        return compile(true, Source.c_str());
      };
      const std::string At =
          " at VF " + std::to_string(VF) + (Check ? "" : ", no threshold check");
      for (unsigned K : {3u, VF + 1})
        for (const auto &[Source, Names] :
             {std::pair{withConstantBase(remainderKernels(VF), K), Elements},
              std::pair{withConstantBase(unrollKernels(VF, 1), K), Reductions}}) {
          PeelBuilds B{compile(false, Source.c_str()), Build(Source, true, false),
                       Build(Source, false, false)};
          ASSERT_TRUE(B.Scalar.Error.empty() && B.On.Error.empty() && B.Off.Error.empty())
              << B.Scalar.Error << B.On.Error << B.Off.Error;
          const std::string AtK = At + ", offset " + std::to_string(K);
          for (const char *Name : {"add", "guarded", "uadd", "icond"})
            if (is_contained(Names, Name)) {
              EXPECT_TRUE(is_contained(B.On.Peeled, Name)) << Name << AtK;
              // At VF 4 one masked iteration costs more than the three
              // scalar ones it would replace: the remainder stays scalar.
              EXPECT_EQ(VF == 8, is_contained(B.On.MaskedRemainders, Name)) << Name << AtK;
            }
          EXPECT_TRUE(B.Off.MaskedRemainders.empty()) << AtK;
          expectAlignedKernelsAgree(B, Names, peelCounts(VF), VF * 11 + K, AtK);
        }
      const std::string Source = remainderKernels(VF);
      Compiled Scalar = compile(false, Source.c_str());
      Compiled On = Build(Source, true, true), Off = Build(Source, false, true);
      ASSERT_TRUE(Scalar.Error.empty() && On.Error.empty() && Off.Error.empty())
          << Scalar.Error << On.Error << Off.Error;
      for (const char *Name : {"add", "guarded"}) {
        EXPECT_TRUE(is_contained(On.Peeled, Name)) << Name << At << ", dynamic";
        EXPECT_EQ(VF == 8, is_contained(On.MaskedRemainders, Name)) << Name << At << ", dynamic";
      }
      const char *const Names[] = {"add", "guarded", "pointer", "iv_last", "liveout_rt"};
      for (Compiled *Vector : {&On, &Off})
        expectElementKernelsAgree(Scalar, *Vector, Names, int32_t(4 * VF - 1), 15, VF * 13,
                                  At + (Vector == &On ? ", dynamic" : ", dynamic, unmasked"));
    }
  // Words at byte addresses no peel count aligns: "peel.checkl" skips the
  // peel and the vector loop, and the masked loop then runs the whole
  // count from the start. Counts 0 to 31 from every byte offset 0 to 63.
  for (bool Check : {true, false}) {
    Compiled Scalar = compile(false, MisalignedKernel), Vector = [&] {
      MaskedRemaindersForced Forced(Check);
      BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
      BoolOptionOverride Force("vplan-force-dyn-alignment", true);
      BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
      return compile(true, MisalignedKernel);
    }();
    ASSERT_TRUE(Scalar.Error.empty() && Vector.Error.empty()) << Scalar.Error << Vector.Error;
    EXPECT_TRUE(is_contained(Vector.Peeled, "bytes"));
    EXPECT_TRUE(is_contained(Vector.MaskedRemainders, "bytes"));
    KernelFn *S = lookup(Scalar, "bytes"), *V = lookup(Vector, "bytes");
    ASSERT_TRUE(S && V);
    expectByteKernelsAgree(S, V, 37,
                           std::string("bytes") + (Check ? "" : ", no threshold check") + ", ");
  }
}

// A masked peel ("vplan-enable-vectorized-peel"; at VF 8, where it costs
// less than the scalar peel): one masked iteration of the main factor
// runs the peel's iterations, its lanes below the peel count (a loop the
// test counts among the masked ones), and the vector loop starts where it
// stopped; counts too short
// for the peel and a vector step go to the scalar remainder. The peel is
// static (arrays aligned to 64 bytes, constant offsets 3 and VF + 1) or
// dynamic (forced, from every base 0 to 15 elements past a 64-byte
// boundary). The option on against off and against the scalar loops, bit
// for bit.
TEST_F(CodeGenLLVMJit, MaskedPeelsComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<std::string> Elements = {"add",     "guarded", "pointer",   "stride3",
                                             "iv_last", "exact",   "liveout_rt"};
  const std::vector<std::string> Reductions = {"uadd", "isum", "isub", "imax", "icond"};
  auto Build = [](const std::string &Source, bool Vectorised, bool Dynamic) {
    BoolOptionOverride Peel("vplan-enable-vectorized-peel", Vectorised);
    BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", Dynamic);
    BoolOptionOverride Force("vplan-force-dyn-alignment", Dynamic);
    BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
    EXPECT_TRUE(Peel.found() && Peeling.found() && Force.found() && Min.found());
    return compile(true, Source.c_str());
  };
  for (unsigned VF : {4u, 8u}) {
    const std::string At = " at VF " + std::to_string(VF);
    for (unsigned K : {3u, VF + 1})
      for (const auto &[Source, Names] :
           {std::pair{withConstantBase(remainderKernels(VF), K), Elements},
            std::pair{withConstantBase(unrollKernels(VF, 1), K), Reductions}}) {
        PeelBuilds B{compile(false, Source.c_str()), Build(Source, true, false),
                     Build(Source, false, false)};
        ASSERT_TRUE(B.Scalar.Error.empty() && B.On.Error.empty() && B.Off.Error.empty())
            << B.Scalar.Error << B.On.Error << B.Off.Error;
        const std::string AtK = At + ", offset " + std::to_string(K);
        // At VF 4 the masked iteration costs more than the one to three
        // scalar ones it would replace: the peel stays scalar. So it does
        // for the sums' and the maximum's five at offset 3 (seven at
        // VF + 1 take the masked peel).
        std::vector<const char *> Masked = {"add", "guarded", "uadd"};
        if (K == VF + 1)
          Masked.insert(Masked.end(), {"isum", "imax", "icond"});
        for (const char *Name : Masked)
          if (is_contained(Names, Name)) {
            EXPECT_EQ(VF == 8, is_contained(B.On.MaskedRemainders, Name)) << Name << AtK;
            EXPECT_EQ(VF != 8, is_contained(B.On.Peeled, Name)) << Name << AtK;
            EXPECT_TRUE(is_contained(B.Off.Peeled, Name)) << Name << AtK;
          }
        expectAlignedKernelsAgree(B, Names, peelCounts(VF), VF * 17 + K, AtK);
      }
    const std::string Source = remainderKernels(VF);
    Compiled Scalar = compile(false, Source.c_str());
    Compiled On = Build(Source, true, true), Off = Build(Source, false, true);
    ASSERT_TRUE(Scalar.Error.empty() && On.Error.empty() && Off.Error.empty())
        << Scalar.Error << On.Error << Off.Error;
    for (const char *Name : {"add", "guarded"})
      EXPECT_EQ(VF == 8, is_contained(On.MaskedRemainders, Name)) << Name << At << ", dynamic";
    const char *const Names[] = {"add", "guarded", "pointer", "iv_last", "liveout_rt"};
    for (Compiled *Vector : {&On, &Off})
      expectElementKernelsAgree(Scalar, *Vector, Names, int32_t(4 * VF - 1), 15, VF * 19,
                                At + (Vector == &On ? ", dynamic" : ", dynamic, scalar peel"));
  }
}

// A masked peel and a masked remainder in one loop ("vplan-enable-
// vectorized-peel", masked remainders taken at any gain; at VF 8, where
// both cost less than their scalar iterations): the peel runs one masked
// iteration of the main factor below the peel count, the vector loop starts
// where it stopped, and a copy of the same masked plan runs what the
// vector loop leaves; with the run-time threshold, remainders below it and
// counts too short for the peel and a vector step go to the scalar
// remainder. The peel is static (arrays aligned to 64 bytes, constant
// offsets 3 and VF + 1; the unrolled table at UF 1 and 2) or dynamic
// (forced, from every base 0 to 15 elements past a 64-byte boundary, over
// counts 0 to 3 VF + VF + 1). Masked peel on against off (a scalar peel
// with the masked remainder) and against the scalar loops, bit for bit.
/// `Name` runs a masked peel and a masked remainder in `On` (two masked
/// loops besides the vector loop, no scalar peel), and a scalar peel with
/// the masked remainder in `Off`.
void expectMaskedPeelAndRemainder(Compiled &On, Compiled &Off, const char *Name,
                                  const std::string &At) {
  EXPECT_EQ(2u, On.OtherMaskedLoops.lookup(Name)) << Name << At;
  EXPECT_FALSE(is_contained(On.Peeled, Name)) << Name << At;
  EXPECT_EQ(1u, Off.OtherMaskedLoops.lookup(Name)) << Name << At << ", scalar peel";
  EXPECT_TRUE(is_contained(Off.Peeled, Name)) << Name << At << ", scalar peel";
}

TEST_F(CodeGenLLVMJit, MaskedPeelsWithMaskedRemaindersComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const unsigned VF = 8;
  const std::vector<std::string> Elements = {"add",     "guarded", "pointer",   "stride3",
                                             "iv_last", "exact",   "liveout_rt"};
  const std::vector<std::string> Reductions = {"uadd", "isum", "isub", "imax", "icond"};
  auto Build = [](const std::string &Source, bool MaskedPeel, bool Dynamic, bool Check) {
    MaskedRemaindersForced Forced(Check);
    BoolOptionOverride Peel("vplan-enable-vectorized-peel", MaskedPeel);
    BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", Dynamic);
    BoolOptionOverride Force("vplan-force-dyn-alignment", Dynamic);
    BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
    EXPECT_TRUE(Forced.found() && Peel.found() && Peeling.found() && Force.found() &&
                Min.found());
    return compile(true, Source.c_str());
  };
  for (bool Check : {true, false}) {
    const std::string At = Check ? "" : ", no threshold check";
    for (unsigned K : {3u, VF + 1})
      for (unsigned UF : {1u, 2u})
        for (const auto &[Source, Names] :
             {std::pair{withConstantBase(remainderKernels(VF), K), Elements},
              std::pair{withConstantBase(unrollKernels(VF, UF), K), Reductions}}) {
          if (UF != 1 && &Names == &Elements)
            continue;
          PeelBuilds B{compile(false, Source.c_str()), Build(Source, true, false, Check),
                       Build(Source, false, false, Check)};
          ASSERT_TRUE(B.Scalar.Error.empty() && B.On.Error.empty() && B.Off.Error.empty())
              << B.Scalar.Error << B.On.Error << B.Off.Error;
          const std::string AtK =
              At + ", offset " + std::to_string(K) + ", UF " + std::to_string(UF);
          // Both masked where both pay: the masked peel and its copy as the
          // remainder against a scalar peel and the masked remainder. A
          // longer peel (7 at offset VF + 1) pays for more of them.
          std::vector<const char *> Both = {"add", "guarded", "uadd"};
          if (K == VF + 1)
            Both.insert(Both.end(), {"liveout_rt", "icond"});
          for (const char *Name : Both)
            if (is_contained(Names, Name))
              expectMaskedPeelAndRemainder(B.On, B.Off, Name, AtK);
          expectAlignedKernelsAgree(B, Names, peelCounts(VF), VF * 37 + K + UF, AtK);
        }
    const std::string Source = remainderKernels(VF);
    Compiled Scalar = compile(false, Source.c_str());
    Compiled On = Build(Source, true, true, Check), Off = Build(Source, false, true, Check);
    ASSERT_TRUE(Scalar.Error.empty() && On.Error.empty() && Off.Error.empty())
        << Scalar.Error << On.Error << Off.Error;
    for (const char *Name : {"add", "guarded", "liveout_rt"})
      expectMaskedPeelAndRemainder(On, Off, Name, At + ", dynamic");
    const char *const Names[] = {"add", "guarded", "pointer", "iv_last", "liveout_rt"};
    for (Compiled *Vector : {&On, &Off})
      expectElementKernelsAgree(Scalar, *Vector, Names, int32_t(3 * VF + VF + 1), 15, VF * 41,
                                At + (Vector == &On ? ", dynamic" : ", dynamic, scalar peel"));
  }
}

// Narrow counters with masked remainders forced: a count past the vector
// counter's signed reach goes straight to the remainder, which would then
// count past the counter's range, so such loops keep the scalar
// remainder; a 64-bit count and an unsigned 32-bit one past 2^31 must
// still compute what the scalar loop does.
TEST_F(CodeGenLLVMJit, MaskedRemaindersLeaveCountsPastTheCounterToTheScalarLoop) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::string Source = withVectorRemainderPragmas(EdgeKernels, 8);
  Compiled Scalar = compile(false, Source.c_str());
  Compiled Vector = [&] {
    MaskedRemaindersForced Forced(false);
    EXPECT_TRUE(Forced.found());
    return compile(true, Source.c_str());
  }();
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  for (const char *Name : {"ult16", "ult8_uf4", "big32"})
    EXPECT_FALSE(is_contained(Vector.MaskedRemainders, Name)) << Name;
  EXPECT_TRUE(is_contained(Vector.MaskedRemainders, "big64"));
  const int64_t Past31 = (int64_t(1) << 31) + 3;
  const CounterCase Cases[] = {
      {"ult16", 7, 0},     {"ult16", 9, 0},     {"ult16", 32767, 0}, {"ult16", 32768, 0},
      {"ult16", 65535, 0}, {"ult8_uf4", 63, 0}, {"ult8_uf4", 127, 0}, {"ult8_uf4", 255, 0},
      {"big64", 0, 3},     {"big64", 0, 9},     {"big64", 0, Past31}, {"big32", 9, 0},
      {"big32", int32_t(uint32_t(Past31)), 0},
  };
  expectCounterCasesAgree(Scalar, Vector, Cases, 1003u);
}

// A masked main loop: an exact count below the forced factor (simdlen VF)
// runs in one masked vector loop, with no check and no remainder.
// Element-wise loops (a guarded store among them) and the reductions of
// the unrolled table, each count 1 to VF - 1 at VF 4 and 8, from every base
// 0 to VF + 1 elements past a 64-byte boundary, must compute what the
// scalar loop does; the words around what a loop writes must stay.
TEST_F(CodeGenLLVMJit, MaskedMainLoopsComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Elements[] = {"add", "guarded", "pointer"};
  std::vector<std::string> Tables = {"uadd"};
  for (const UnrollReduction &R : UnrollReductions)
    Tables.push_back(R.Name);
  auto ReplaceAll = [](std::string S, StringRef From, StringRef To) {
    for (size_t At = 0; (At = S.find(From.str(), At)) != std::string::npos; At += To.size())
      S.replace(At, From.size(), To.str());
    return S;
  };
  for (unsigned VF : {4u, 8u})
    for (unsigned N = 1; N < VF; ++N) {
      const std::string At = " at VF " + std::to_string(VF) + ", count " + std::to_string(N);
      const std::string Count = std::to_string(N);
      std::string Source = ReplaceAll(unrollKernels(VF, 1), "%ne = sext i32 %n to i64",
                                      "%ne = sext i32 " + Count + " to i64");
      Source = ReplaceAll(Source, "icmp slt i32 %i.next, %n", "icmp slt i32 %i.next, " + Count);
      std::string ElementSource = ReplaceAll(remainderKernels(VF), "icmp slt i32 %i.next, %n",
                                             "icmp slt i32 %i.next, " + Count);
      for (const std::string *Text : {&Source, &ElementSource}) {
        Compiled Scalar = compile(false, Text->c_str()), Vector = compile(true, Text->c_str());
        ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
        ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
        if (Text == &Source) {
          for (const std::string &Name : Tables) {
            EXPECT_TRUE(is_contained(Vector.MaskedMains, Name)) << Name << At;
            EXPECT_FALSE(is_contained(Vector.Merged, Name)) << Name << At;
          }
          expectTableKernelsAgree(Scalar, Vector, Tables, VF, int32_t(N), VF + N, At);
        } else {
          for (const char *Name : Elements)
            EXPECT_TRUE(is_contained(Vector.MaskedMains, Name)) << Name << At;
          expectElementKernelsAgree(Scalar, Vector, Elements, int32_t(N), VF + 1, VF * N, At);
        }
      }
    }
}

/// Element-wise loops at a SIMDLEN of @VF@ whose calls would show a lane
/// past the bound: "tally" counts its calls in a global, which each loop
/// stores to out[0] after it, and "poke" writes through its argument, the
/// lane's own out word, before the loop stores its result there.
///  - "mcall_masked": tally with masked variants of 4, 8 and 16 lanes,
///    each calling it on the lanes its mask keeps;
///  - "mcall_unmasked": tally with unmasked variants only, which call it on
///    every lane;
///  - "mcall_serial": tally with no variant, one call per lane;
///  - "mcall_poke": poke, one call per lane.
const char *const MaskedLoopCallKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

@calls = global i32 0

define i32 @tally(i32 %x) #0 {
  %c = load i32, ptr @calls, align 4
  %c1 = add i32 %c, 1
  store i32 %c1, ptr @calls, align 4
  %m = mul i32 %x, -1640531535
  %s = lshr i32 %m, 7
  %r = xor i32 %m, %s
  ret i32 %r
}

define i32 @poke(ptr %p, i32 %v) #1 {
  %w = xor i32 %v, 1515870810
  store i32 %w, ptr %p, align 4
  %r = add i32 %v, 1
  ret i32 %r
}

@VARIANTS@
@LOOPS@
attributes #0 = { nounwind willreturn noinline }
attributes #1 = { nounwind willreturn noinline memory(argmem: readwrite) }
attributes #2 = { "vector-variants"="_ZGVbM4v_tally(tally4m),_ZGVbM8v_tally(tally8m),_ZGVbM16v_tally(tally16m)" }
attributes #3 = { "vector-variants"="_ZGVbN4v_tally(tally4),_ZGVbN8v_tally(tally8),_ZGVbN16v_tally(tally16)" }
)IR";

/// `MaskedLoopCallKernels` at `VF`.
std::string maskedLoopCallKernels(unsigned VF) {
  const std::pair<const char *, const char *> Loops[] = {
      {"mcall_masked", "call i32 @tally(i32 %v) #2"},
      {"mcall_unmasked", "call i32 @tally(i32 %v) #3"},
      {"mcall_serial", "call i32 @tally(i32 %v)"},
      {"mcall_poke", "call i32 @poke(ptr %po, i32 %v)"}};
  std::string Text;
  for (auto [Name, Call] : Loops)
    Text += std::string("define void @") + Name +
            "(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {\n"
            "entry:\n"
            "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
            "\"QUAL.OMP.SIMDLEN\"(i32 @VF@) ]\n"
            "  %any = icmp sgt i32 %n, 0\n  br i1 %any, label %ph, label %exit\n"
            "ph:\n  br label %loop\n"
            "loop:\n  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]\n"
            "  %ie = sext i32 %i to i64\n  %g = add nuw i64 %base, %ie\n"
            "  %p = getelementptr inbounds i32, ptr %a, i64 %g\n"
            "  %v = load i32, ptr %p, align 4\n"
            "  %po = getelementptr inbounds i32, ptr %out, i64 %g\n"
            "  %r = " + Call + "\n"
            "  store i32 %r, ptr %po, align 4\n"
            "  %i.next = add nuw nsw i32 %i, 1\n  %c = icmp slt i32 %i.next, %n\n"
            "  br i1 %c, label %loop, label %done\n"
            "done:\n  %k = load i32, ptr @calls, align 4\n  store i32 %k, ptr %out, align 4\n"
            "  br label %exit\n"
            "exit:\n"
            "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
            "  ret void\n}\n\n";
  // The variants: tally on each lane in order, the masked ones on the
  // lanes whose mask word is not zero.
  std::string Forms;
  for (unsigned W : {4u, 8u, 16u}) {
    const std::string V = "<" + std::to_string(W) + " x i32>", WS = std::to_string(W);
    Forms += "define " + V + " @tally" + WS + "m(" + V + " %x, " + V + " %m) {\nb0:\n";
    std::string Acc = "poison";
    for (unsigned K = 0; K < W; ++K) {
      const std::string N = std::to_string(K), Next = std::to_string(K + 1);
      Forms += "  %m" + N + " = extractelement " + V + " %m, i32 " + N + "\n  %on" + N +
               " = icmp ne i32 %m" + N + ", 0\n  br i1 %on" + N + ", label %c" + N +
               ", label %b" + Next + "\nc" + N + ":\n  %x" + N + " = extractelement " + V +
               " %x, i32 " + N + "\n  %y" + N + " = call i32 @tally(i32 %x" + N + ")\n  %v" +
               N + " = insertelement " + V + " " + Acc + ", i32 %y" + N + ", i32 " + N +
               "\n  br label %b" + Next + "\nb" + Next + ":\n  %a" + Next + " = phi " + V +
               " [ " + Acc + ", %b" + N + " ], [ %v" + N + ", %c" + N + " ]\n";
      Acc = "%a" + Next;
    }
    Forms += "  ret " + V + " " + Acc + "\n}\n\n";
    Forms += "define " + V + " @tally" + WS + "(" + V + " %x) {\n";
    Acc = "poison";
    for (unsigned K = 0; K < W; ++K) {
      const std::string N = std::to_string(K);
      Forms += "  %x" + N + " = extractelement " + V + " %x, i32 " + N + "\n  %y" + N +
               " = call i32 @tally(i32 %x" + N + ")\n  %v" + N + " = insertelement " + V + " " +
               Acc + ", i32 %y" + N + ", i32 " + N + "\n";
      Acc = "%v" + N;
    }
    Forms += "  ret " + V + " " + Acc + "\n}\n\n";
  }
  return substituteKeys(MaskedLoopCallKernels,
                        {{"@LOOPS@", substituteKeys(Text, {{"@VF@", std::to_string(VF)}})},
                         {"@VARIANTS@", Forms}});
}

// Masked loops with ordinary calls run them on the lanes their mask keeps:
// a masked variant gets the mask, a callee without one is called lane by
// lane under it, and an unmasked variant, which would run every lane, is
// left for one call per active lane. Masked remainders (forced by the
// pragmas, with and without the run-time threshold), masked peels (dynamic
// alignment, from every base 0 to VF + 1 elements past a 64-byte boundary)
// and masked main loops (exact counts below the factor), at VF 4, 8 and 16
// (AVX-512 hosts): counts 0 to 1003 (so 0, 1, VF - 1, VF, VF + 1) write
// what the scalar loops do, bit for bit, and each loop calls its helpers
// as often: a call for a lane past the bound would count once more, or
// write a word the scalar loop leaves.
TEST_F(CodeGenLLVMJit, MaskedLoopsCallTheirHelpersOnTheLanesTheMaskKeeps) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<std::string> Names = {"mcall_masked", "mcall_unmasked", "mcall_serial",
                                          "mcall_poke"};
  for (unsigned VF : {4u, 8u, 16u}) {
    if (VF == 16 && !sys::getHostCPUFeatures().lookup("avx512f"))
      continue;
    const std::string At = " at VF " + std::to_string(VF);
    const std::string Source = maskedLoopCallKernels(VF);
    // Masked remainders.
    // Each build counts in its own global from 0: a scalar build each.
    const std::string Pragmas = withVectorRemainderPragmas(Source, VF);
    for (bool Check : {true, false}) {
      Compiled PragmaScalar = compile(false, Pragmas.c_str());
      ASSERT_TRUE(PragmaScalar.Error.empty()) << PragmaScalar.Error;
      Compiled Vector = [&] {
        MaskedRemaindersForced Forced(Check);
        EXPECT_TRUE(Forced.found());
        return compile(true, Pragmas.c_str());
      }();
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      const std::string AtR = At + ", masked remainder" + (Check ? ", threshold" : "");
      for (const std::string &Name : Names) {
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << AtR;
        EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << AtR;
      }
      // The masked loop's calls of tally: the masked variant's only.
      const std::string Masked = "tally" + std::to_string(VF) + "m";
      EXPECT_TRUE(is_contained(Vector.Callees.lookup("mcall_masked"), Masked)) << AtR;
      expectTableKernelsAgree(PragmaScalar, Vector, Names, VF, 1003, VF * 7 + Check, AtR);
    }
    // Masked peels.
    {
      Compiled Vector = [&] {
        BoolOptionOverride Peel("vplan-enable-vectorized-peel", true);
        BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
        BoolOptionOverride Force("vplan-force-dyn-alignment", true);
        BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
        EXPECT_TRUE(Peel.found() && Peeling.found() && Force.found() && Min.found());
        return compile(true, Source.c_str());
      }();
      Compiled Scalar = compile(false, Source.c_str());
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const std::string &Name : Names)
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
      // Selection takes the masked peel for the masked variant's loop;
      // whether lane-by-lane calls pay in one is its to price.
      EXPECT_NE(0u, Vector.OtherMaskedLoops.lookup("mcall_masked")) << At << ", dynamic peel";
      expectTableKernelsAgree(Scalar, Vector, Names, VF, 1003, VF * 11, At + ", dynamic peel");
    }
    // Masked main loops.
    for (unsigned N : {1u, VF - 1}) {
      const std::string Count = substituteKeys(
          Source, {{"icmp slt i32 %i.next, %n", "icmp slt i32 %i.next, " + std::to_string(N)}});
      const std::string AtN = At + ", count " + std::to_string(N);
      Compiled CountScalar = compile(false, Count.c_str()), Vector = compile(true, Count.c_str());
      ASSERT_TRUE(CountScalar.Error.empty()) << CountScalar.Error;
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const std::string &Name : Names)
        EXPECT_TRUE(is_contained(Vector.MaskedMains, Name)) << Name << AtN;
      expectTableKernelsAgree(CountScalar, Vector, Names, VF, int32_t(VF + 1), VF * 13 + N, AtN);
    }
  }
}

/// Lane loops whose helpers would show a lane that runs when it should not,
/// or twice, or out of order, at a SIMDLEN the tests force over:
///  - "hc_nest": ifs two deep; "poke" writes through its pointer (the
///    lane's own out word) at the inner level, and the masked variants of
///    "tally" then run under both levels' mask, the scalar "tally" lane by
///    lane in the outer else;
///  - "hc_addr": the result of a masked-variant call picks the word a
///    gather reads, and the result of "pick" (no variant, no memory) the
///    word "poke" writes;
///  - "hc_atomic": "bump" takes its word of the call count with an atomic
///    add, so its result shows the order the lanes call it in and every
///    extra call; masked variants of 4, 8 and 16 lanes, in lane order;
///  - "hc_once": a kernel-call-once helper of a uniform argument under a
///    lane condition, which records its argument: called at least once
///    where some lane takes the branch, never where none does (one call
///    for the lanes, behind a test that some are on);
///  - "hc_uniform": "tally" of a uniform argument and no variant under a
///    lane condition: called once for each lane that takes the branch;
///  - "hc_uniform_branch": the calls on either side of a branch on the
///    count, which every lane takes the same way: the masked variant's on
///    one, "poke" and then "tally" under a lane condition on the other;
///  - "hc_liveout": the result of the masked-variant call read after the
///    loop, the last iteration's;
///  - "hc_byval", "hc_byval_unmasked": a pair of input words passed by
///    value to a helper that writes its own copy, behind a lane condition,
///    with masked and unmasked variants or unmasked ones only; the
///    variants run their lanes last first, so lanes sharing memory with
///    each other or with the input would show.
/// After the loop each stores the call count (and "hc_once" the argument
/// it recorded) to out[0].
const char *const HelperCallKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

%Pair = type { i32, i32 }
@calls = global i32 0
@seen = global i32 0

define i32 @tally(i32 %x) #0 {
  %c = load i32, ptr @calls, align 4
  %c1 = add i32 %c, 1
  store i32 %c1, ptr @calls, align 4
  %m = mul i32 %x, -1640531535
  %s = lshr i32 %m, 7
  %r = xor i32 %m, %s
  ret i32 %r
}

define i32 @bump(i32 %x) #0 {
  %old = atomicrmw add ptr @calls, i32 1 seq_cst, align 4
  %m = mul i32 %x, 7
  %r = xor i32 %m, %old
  ret i32 %r
}

define i32 @poke(ptr %p, i32 %v) #1 {
  %w = xor i32 %v, 1515870810
  store i32 %w, ptr %p, align 4
  %r = add i32 %v, 1
  ret i32 %r
}

define i64 @pick(i64 %g) #2 {
  %r = xor i64 %g, 0
  ret i64 %r
}

define void @once(i32 %u) #3 {
  store i32 %u, ptr @seen, align 4
  ret void
}

define i32 @bv_lane(ptr %s) #1 {
  %f0 = load i32, ptr %s, align 4
  %f1p = getelementptr inbounds i32, ptr %s, i64 1
  %f1 = load i32, ptr %f1p, align 4
  %m = mul i32 %f0, 3
  store i32 %m, ptr %s, align 4
  %m2 = load i32, ptr %s, align 4
  %r = add i32 %m2, %f1
  ret i32 %r
}

define i32 @bv_take(ptr byval(%Pair) align 4 %s) #1 {
  %r = call i32 @bv_lane(ptr %s)
  ret i32 %r
}

@VARIANTS@

define void @hc_nest(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  %b1 = and i32 %va, 1
  %c1 = icmp ne i32 %b1, 0
  br i1 %c1, label %then1, label %else1
then1:
  %b2 = and i32 %va, 6
  %c2 = icmp ne i32 %b2, 0
  br i1 %c2, label %then2, label %latch
then2:
  %r2 = call i32 @poke(ptr %po, i32 %va)
  %q = call i32 @tally(i32 %r2) #10
  %old = load i32, ptr %po, align 4
  %w = add i32 %old, %q
  store i32 %w, ptr %po, align 4
  br label %latch
else1:
  %r3 = call i32 @tally(i32 %va)
  store i32 %r3, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %k = load i32, ptr @calls, align 4
  store i32 %k, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hc_addr(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %b1 = and i32 %va, 3
  %c1 = icmp ne i32 %b1, 0
  br i1 %c1, label %then, label %latch
then:
  %r = call i32 @tally(i32 %va) #10
  %k = and i32 %r, 15
  %ke = zext i32 %k to i64
  %ix = add nuw i64 %g, %ke
  %pk = getelementptr inbounds i32, ptr %a, i64 %ix
  %w = load i32, ptr %pk, align 4
  %x = xor i32 %w, %r
  %gp = call i64 @pick(i64 %g)
  %pp = getelementptr inbounds i32, ptr %out, i64 %gp
  %y = call i32 @poke(ptr %pp, i32 %x)
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %kc = load i32, ptr @calls, align 4
  store i32 %kc, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hc_atomic(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %b1 = and i32 %va, 5
  %c1 = icmp ne i32 %b1, 0
  br i1 %c1, label %then, label %latch
then:
  %r = call i32 @bump(i32 %va) #11
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %k = load i32, ptr @calls, align 4
  store i32 %k, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hc_once(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %b1 = and i32 %va, 7
  %c1 = icmp eq i32 %b1, 5
  br i1 %c1, label %then, label %latch
then:
  call void @once(i32 %n)
  %w = add i32 %va, %n
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %k = load i32, ptr @seen, align 4
  store i32 %k, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hc_uniform(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %b1 = and i32 %va, 9
  %c1 = icmp ne i32 %b1, 0
  br i1 %c1, label %then, label %latch
then:
  %u = call i32 @tally(i32 %n)
  %w = add i32 %u, %va
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %k = load i32, ptr @calls, align 4
  store i32 %k, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hc_uniform_branch(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %odd = and i32 %n, 2
  %take = icmp ne i32 %odd, 0
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  br i1 %take, label %then, label %else
then:
  %r = call i32 @tally(i32 %va) #10
  store i32 %r, ptr %po, align 4
  br label %latch
else:
  %r2 = call i32 @poke(ptr %po, i32 %va)
  %b1 = and i32 %va, 1
  %c1 = icmp ne i32 %b1, 0
  br i1 %c1, label %inner, label %latch
inner:
  %r3 = call i32 @tally(i32 %r2)
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %k = load i32, ptr @calls, align 4
  store i32 %k, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hc_liveout(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %r = call i32 @tally(i32 %va) #10
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %last = phi i32 [ %r, %loop ]
  %k = load i32, ptr @calls, align 4
  %kl = xor i32 %k, %last
  store i32 %kl, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

@BYVAL@
attributes #0 = { nounwind willreturn noinline }
attributes #1 = { nounwind willreturn noinline memory(argmem: readwrite) }
attributes #2 = { nounwind willreturn noinline memory(none) }
attributes #3 = { nounwind willreturn noinline "kernel-call-once" }
attributes #10 = { "vector-variants"="_ZGVbM4v_tally(tally4m),_ZGVbM8v_tally(tally8m),_ZGVbM16v_tally(tally16m)" }
attributes #11 = { "vector-variants"="_ZGVbM4v_bump(bump4m),_ZGVbM8v_bump(bump8m),_ZGVbM16v_bump(bump16m)" }
attributes #12 = { "vector-variants"="_ZGVbM4v_bv_take(bv_take4m),_ZGVbM8v_bv_take(bv_take8m),_ZGVbM16v_bv_take(bv_take16m),_ZGVbN4v_bv_take(bv_take4),_ZGVbN8v_bv_take(bv_take8),_ZGVbN16v_bv_take(bv_take16)" }
attributes #13 = { "vector-variants"="_ZGVbN4v_bv_take(bv_take4),_ZGVbN8v_bv_take(bv_take8),_ZGVbN16v_bv_take(bv_take16)" }
)IR";

/// A by-value loop of `HelperCallKernels`: the call under a lane condition,
/// with the variants of attribute group `Variants`.
std::string helperByValLoop(const char *Name, const char *Variants) {
  return std::string("define void @") + Name +
         "(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {\n"
         "entry:\n"
         "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
         "\"QUAL.OMP.SIMDLEN\"(i32 8) ]\n"
         "  %any = icmp sgt i32 %n, 0\n  br i1 %any, label %ph, label %exit\n"
         "ph:\n  br label %loop\n"
         "loop:\n  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]\n"
         "  %ie = sext i32 %i to i64\n  %g = add nuw i64 %base, %ie\n"
         "  %pa = getelementptr inbounds i32, ptr %a, i64 %g\n"
         "  %va = load i32, ptr %pa, align 4\n"
         "  %b1 = and i32 %va, 3\n  %c1 = icmp ne i32 %b1, 0\n"
         "  br i1 %c1, label %then, label %latch\n"
         "then:\n"
         "  %r = call i32 @bv_take(ptr byval(%Pair) align 4 %pa) " + Variants + "\n"
         "  %po = getelementptr inbounds i32, ptr %out, i64 %g\n"
         "  store i32 %r, ptr %po, align 4\n  br label %latch\n"
         "latch:\n  %i.next = add nuw nsw i32 %i, 1\n  %c = icmp slt i32 %i.next, %n\n"
         "  br i1 %c, label %loop, label %done\n"
         "done:\n  br label %exit\n"
         "exit:\n"
         "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
         "  ret void\n}\n\n";
}

/// A variant of `Callee` (one i32 or pointer argument, an i32 result) at
/// `W` lanes: the scalar function on each lane, in lane order or last lane
/// first, and with a mask of i32 words on the lanes whose word is not 0.
std::string helperVariant(const std::string &Callee, const std::string &ArgTy, unsigned W,
                          bool Masked, bool Reversed) {
  const std::string WS = std::to_string(W), R = "<" + WS + " x i32>",
                    A = "<" + WS + " x " + ArgTy + ">";
  std::string Text = "define " + R + " @" + Callee + WS + (Masked ? "m" : "") + "(" + A + " %x" +
                     (Masked ? ", " + R + " %m" : "") + ") {\nb0:\n";
  std::string Acc = "poison";
  for (unsigned J = 0; J < W; ++J) {
    const unsigned K = Reversed ? W - 1 - J : J;
    const std::string N = std::to_string(J), Next = std::to_string(J + 1), L = std::to_string(K);
    if (Masked)
      Text += "  %m" + N + " = extractelement " + R + " %m, i32 " + L + "\n  %on" + N +
              " = icmp ne i32 %m" + N + ", 0\n  br i1 %on" + N + ", label %c" + N +
              ", label %b" + Next + "\nc" + N + ":\n";
    Text += "  %x" + N + " = extractelement " + A + " %x, i32 " + L + "\n  %y" + N +
            " = call i32 @" + (ArgTy == "ptr" ? "bv_lane" : Callee) + "(" + ArgTy + " %x" + N +
            ")\n  %v" + N + " = insertelement " + R + " " + Acc + ", i32 %y" + N + ", i32 " + L +
            "\n  br label %b" + Next + "\nb" + Next + ":\n";
    Text += "  %a" + Next + " = phi " + R + " [ %v" + N + ", %" + (Masked ? "c" : "b") + N + " ]" +
            (Masked ? ", [ " + Acc + ", %b" + N + " ]" : std::string()) + "\n";
    Acc = "%a" + Next;
  }
  return Text + "  ret " + R + " " + Acc + "\n}\n\n";
}

/// `HelperCallKernels` with its variants.
std::string helperCallKernels() {
  std::string Forms;
  for (unsigned W : {4u, 8u, 16u}) {
    Forms += helperVariant("tally", "i32", W, true, false);
    Forms += helperVariant("bump", "i32", W, true, false);
    Forms += helperVariant("bv_take", "ptr", W, true, true);
    Forms += helperVariant("bv_take", "ptr", W, false, true);
  }
  return substituteKeys(HelperCallKernels,
                        {{"@VARIANTS@", Forms},
                         {"@BYVAL@", helperByValLoop("hc_byval", "#12") +
                                         helperByValLoop("hc_byval_unmasked", "#13")}});
}

/// Runs each named kernel of `HelperCallKernels`, from a fresh scalar build
/// and the vector one, over `Counts` from every base 0 to VF + 1 elements
/// past a 64-byte boundary, each on its own copy of the input: every out
/// word, the input words and the call count after the loop must agree.
void expectHelperCallsAgree(Compiled &Scalar, Compiled &Vector, ArrayRef<std::string> Names,
                            unsigned VF, ArrayRef<int32_t> Counts, unsigned Seed,
                            const std::string &At) {
  const int64_t MaxBase = VF + 1;
  const int32_t MaxN = *std::max_element(Counts.begin(), Counts.end());
  const size_t Words = size_t(MaxBase + MaxN + 32);
  std::mt19937 Random(Seed);
  std::vector<uint32_t> A(Words), B(Words, 0);
  for (uint32_t &W : A)
    W = Random();
  for (const std::string &Name : Names) {
    KernelFn *S = lookup(Scalar, Name.c_str()), *V = lookup(Vector, Name.c_str());
    ASSERT_TRUE(S && V) << Name;
    unsigned Mismatches = 0;
    for (int32_t N : Counts)
      for (int64_t Base = 0; Base <= MaxBase && Mismatches < 4; ++Base) {
        std::vector<uint32_t> OutS(Words, 0x7f7f7f7fu), OutV(OutS), AS(A), AV(A);
        S(AS.data(), B.data(), OutS.data(), N, Base);
        V(AV.data(), B.data(), OutV.data(), N, Base);
        const bool Same = OutS == OutV && AS == AV;
        Mismatches += !Same;
        EXPECT_TRUE(OutS == OutV) << Name << At << ", n " << N << ", base " << Base;
        EXPECT_TRUE(AS == AV) << Name << " wrote its input" << At << ", n " << N << ", base "
                              << Base;
      }
  }
}

// Helpers called from masked main loops, masked and vector remainders and
// masked peels at forced factors: VF 4, 8 and 16 (AVX-512 hosts) by
// "vplan-force-vf" over the loops' SIMDLEN of 8, UF 1, 2 and 3 by
// "vplan-force-uf" (so a masked remainder runs more than one masked
// iteration, and VF UF 12 is no power of two), with a vector remainder, a
// scalar one only, a masked one forced with and without its threshold, a
// dynamic masked peel, and both masked loops of one plan. Counts 0 to
// 3 VF UF + VF + 1 and 1003 from every base 0 to VF + 1 elements past a
// 64-byte boundary, and exact counts 1 and VF - 1 for the masked main
// loop: every word the scalar loops write, the inputs they only read, the
// call counts and the order of the atomic calls, bit for bit.
TEST_F(CodeGenLLVMJit, HelperCallsRunOnTheLanesTheyBelongToAtEveryForcedFactor) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<std::string> Names = {"hc_nest",    "hc_addr",  "hc_atomic",
                                          "hc_once",    "hc_uniform", "hc_uniform_branch",
                                          "hc_liveout", "hc_byval", "hc_byval_unmasked"};
  const std::string Source = helperCallKernels();
  const std::string Pragmas = withVectorRemainderPragmas(Source, 8);
  enum Row { VectorRem, ScalarRem, MaskedRem, MaskedRemThreshold, MaskedPeel, MaskedBoth };
  const char *const RowNames[] = {"vector remainder", "scalar remainder", "masked remainder",
                                  "masked remainder, threshold", "dynamic masked peel",
                                  "dynamic masked peel, masked remainder"};
  for (unsigned VF : {4u, 8u, 16u}) {
    if (VF == 16 && !sys::getHostCPUFeatures().lookup("avx512f"))
      continue;
    vpo_test::OptionOverride<unsigned> ForcedVF("vplan-force-vf", VF);
    ASSERT_TRUE(ForcedVF.found());
    for (unsigned UF : {1u, 2u, 3u}) {
      vpo_test::OptionOverride<unsigned, true> ForcedUF("vplan-force-uf", UF);
      ASSERT_TRUE(ForcedUF.found());
      std::vector<int32_t> Counts;
      for (int32_t N = 0; N <= int32_t(3 * VF * UF + VF + 1); ++N)
        Counts.push_back(N);
      Counts.push_back(1003);
      for (Row R : {VectorRem, ScalarRem, MaskedRem, MaskedRemThreshold, MaskedPeel, MaskedBoth}) {
        const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF) +
                               ", " + RowNames[R];
        const bool Masked = R == MaskedRem || R == MaskedRemThreshold || R == MaskedBoth;
        const bool Peeled = R == MaskedPeel || R == MaskedBoth;
        const std::string &Text = Masked ? Pragmas : Source;
        Compiled Scalar = compile(false, Text.c_str());
        ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
        Compiled Vector = [&] {
          BoolOptionOverrideT<true> Rem("vplan-enable-non-masked-vectorized-remainder",
                                        R == VectorRem);
          std::optional<MaskedRemaindersForced> Forced;
          if (Masked)
            Forced.emplace(R == MaskedRemThreshold);
          BoolOptionOverride NoMasked("vplan-enable-masked-variant", Masked || Peeled);
          BoolOptionOverride Peel("vplan-enable-vectorized-peel", Peeled);
          BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", Peeled);
          BoolOptionOverride Dynamic("vplan-force-dyn-alignment", Peeled);
          BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
          EXPECT_TRUE(Rem.found() && NoMasked.found() && Peel.found() && Peeling.found() &&
                      Dynamic.found() && Min.found() && (!Forced || Forced->found()));
          return compile(true, Text.c_str());
        }();
        ASSERT_TRUE(Vector.Error.empty()) << Vector.Error << At;
        for (const std::string &Name : Names)
          EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
        if (R == ScalarRem) {
          EXPECT_TRUE(Vector.VectorRemainders.empty() && Vector.MaskedRemainders.empty()) << At;
        }
        // Whether a masked remainder of several masked iterations pays for
        // lane-by-lane calls is selection's to price: from UF 2 on, the
        // loops whose one call is made lane by lane, and at 4 lanes those
        // with such calls beside others, may leave it to the scalar loop.
        if (Masked && !Peeled) {
          for (const char *Name : {"hc_nest", "hc_addr", "hc_atomic", "hc_once", "hc_uniform",
                                   "hc_uniform_branch", "hc_liveout", "hc_byval_unmasked"}) {
            const std::string N = Name;
            const bool Priced = N == "hc_uniform" || N == "hc_byval_unmasked"
                                    ? UF > 1
                                    : N != "hc_atomic" && N != "hc_liveout" && UF > 1 && VF == 4;
            if (!Priced) {
              EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << At;
            }
          }
        }
        // The masked variant's loop runs the peel and the remainder masked.
        if (R == MaskedBoth) {
          EXPECT_EQ(2u, Vector.OtherMaskedLoops.lookup("hc_atomic")) << At;
        }
        expectHelperCallsAgree(Scalar, Vector, Names, VF, Counts, VF * 17 + UF * 5 + R, At);
      }
    }
    // Masked main loops: exact counts below the factor.
    for (unsigned N : {1u, VF - 1}) {
      const std::string Count = substituteKeys(
          Source, {{"icmp slt i32 %i.next, %n", "icmp slt i32 %i.next, " + std::to_string(N)}});
      const std::string At = " at VF " + std::to_string(VF) + ", count " + std::to_string(N);
      Compiled Scalar = compile(false, Count.c_str()), Vector = compile(true, Count.c_str());
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const char *Name : {"hc_nest", "hc_addr", "hc_atomic", "hc_once", "hc_uniform",
                               "hc_uniform_branch", "hc_liveout", "hc_byval_unmasked"})
        EXPECT_TRUE(is_contained(Vector.MaskedMains, Name)) << Name << At;
      std::vector<int32_t> Counts = {0, 1, 2, int32_t(VF)};
      expectHelperCallsAgree(Scalar, Vector, Names, VF, Counts, VF * 19 + N, At);
    }
  }
}

/// Element-wise loops at a SIMDLEN of @VF@ that pass the pair of words at
/// a[g] by value to "bv_take", whose body (bv_lane) counts its calls in a
/// global, which each loop stores to out[0] after it, and writes its own
/// copy of the pair before it reads it back. Neighbouring lanes' pairs
/// overlap, and the variants run the lanes last first: a lane whose
/// callee got the pair itself, or a copy shared with another lane or made
/// in an earlier iteration, would read a word another call wrote.
///  - "bv_masked": variants of 4, 8 and 16 lanes, unmasked and masked (the
///    masked ones call bv_lane on the lanes their mask keeps);
///  - "bv_unmasked": the unmasked variants only.
const char *const ByValMaskedKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

%Pair = type { i32, i32 }

@calls = global i32 0

define i32 @bv_lane(ptr %s) #0 {
  %c = load i32, ptr @calls, align 4
  %c1 = add i32 %c, 1
  store i32 %c1, ptr @calls, align 4
  %f0 = load i32, ptr %s, align 4
  %f1p = getelementptr inbounds i32, ptr %s, i64 1
  %f1 = load i32, ptr %f1p, align 4
  %m = mul i32 %f0, 3
  store i32 %m, ptr %s, align 4
  %m2 = load i32, ptr %s, align 4
  %r = add i32 %m2, %f1
  ret i32 %r
}

define i32 @bv_take(ptr byval(%Pair) align 4 %s) #0 {
  %r = call i32 @bv_lane(ptr %s)
  ret i32 %r
}

@VARIANTS@
@LOOPS@
attributes #0 = { nounwind willreturn noinline }
attributes #2 = { "vector-variants"="_ZGVbN4v_bv_take(bv_take4),_ZGVbM4v_bv_take(bv_take4m),_ZGVbN8v_bv_take(bv_take8),_ZGVbM8v_bv_take(bv_take8m),_ZGVbN16v_bv_take(bv_take16),_ZGVbM16v_bv_take(bv_take16m)" }
attributes #3 = { "vector-variants"="_ZGVbN4v_bv_take(bv_take4),_ZGVbN8v_bv_take(bv_take8),_ZGVbN16v_bv_take(bv_take16)" }
)IR";

/// `ByValMaskedKernels` at `VF`.
std::string byValMaskedKernels(unsigned VF) {
  const std::pair<const char *, const char *> Loops[] = {{"bv_masked", "#2"},
                                                         {"bv_unmasked", "#3"}};
  std::string Text;
  for (auto [Name, Attr] : Loops)
    Text += std::string("define void @") + Name +
            "(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {\n"
            "entry:\n"
            "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
            "\"QUAL.OMP.SIMDLEN\"(i32 @VF@) ]\n"
            "  %any = icmp sgt i32 %n, 0\n  br i1 %any, label %ph, label %exit\n"
            "ph:\n  br label %loop\n"
            "loop:\n  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]\n"
            "  %ie = sext i32 %i to i64\n  %g = add nuw i64 %base, %ie\n"
            "  %p = getelementptr inbounds i32, ptr %a, i64 %g\n"
            "  %r = call i32 @bv_take(ptr byval(%Pair) align 4 %p) " + Attr + "\n"
            "  %po = getelementptr inbounds i32, ptr %out, i64 %g\n"
            "  store i32 %r, ptr %po, align 4\n"
            "  %i.next = add nuw nsw i32 %i, 1\n  %c = icmp slt i32 %i.next, %n\n"
            "  br i1 %c, label %loop, label %done\n"
            "done:\n  %k = load i32, ptr @calls, align 4\n  store i32 %k, ptr %out, align 4\n"
            "  br label %exit\n"
            "exit:\n"
            "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
            "  ret void\n}\n\n";
  // The variants: bv_lane on each lane's pointer, the last lane first,
  // the masked ones on the lanes whose mask word is not zero.
  std::string Forms;
  for (unsigned W : {4u, 8u, 16u}) {
    const std::string V = "<" + std::to_string(W) + " x i32>",
                      P = "<" + std::to_string(W) + " x ptr>", WS = std::to_string(W);
    Forms += "define " + V + " @bv_take" + WS + "(" + P + " %s) #0 {\n";
    std::string Acc = "poison";
    for (unsigned K = W; K-- > 0;) {
      const std::string N = std::to_string(K);
      Forms += "  %p" + N + " = extractelement " + P + " %s, i32 " + N + "\n  %y" + N +
               " = call i32 @bv_lane(ptr %p" + N + ")\n  %v" + N + " = insertelement " + V +
               " " + Acc + ", i32 %y" + N + ", i32 " + N + "\n";
      Acc = "%v" + N;
    }
    Forms += "  ret " + V + " " + Acc + "\n}\n\n";
    Forms += "define " + V + " @bv_take" + WS + "m(" + P + " %s, " + V + " %m) #0 {\nb" + WS +
             ":\n";
    Acc = "poison";
    for (unsigned K = W; K-- > 0;) {
      const std::string N = std::to_string(K), Next = "n" + N;
      const std::string From = K + 1 == W ? "b" + WS : "n" + std::to_string(K + 1);
      Forms += "  %m" + N + " = extractelement " + V + " %m, i32 " + N + "\n  %on" + N +
               " = icmp ne i32 %m" + N + ", 0\n  br i1 %on" + N + ", label %c" + N +
               ", label %" + Next + "\nc" + N + ":\n  %p" + N + " = extractelement " + P +
               " %s, i32 " + N + "\n  %y" + N + " = call i32 @bv_lane(ptr %p" + N + ")\n  %v" +
               N + " = insertelement " + V + " " + Acc + ", i32 %y" + N + ", i32 " + N +
               "\n  br label %" + Next + "\n" + Next + ":\n  %a" + N + " = phi " + V + " [ " +
               Acc + ", %" + From + " ], [ %v" + N + ", %c" + N + " ]\n";
      Acc = "%a" + N;
    }
    Forms += "  ret " + V + " " + Acc + "\n}\n\n";
  }
  return substituteKeys(ByValMaskedKernels,
                        {{"@LOOPS@", substituteKeys(Text, {{"@VF@", std::to_string(VF)}})},
                         {"@VARIANTS@", Forms}});
}

// Masked loops pass by-value arguments as the unmasked main loop does:
// each lane the address of its own copy, made in the loop's preheader and
// filled right before the call, and a masked variant gets the mask. Masked
// remainders (forced by the pragmas, with and without the run-time
// threshold), masked peels (dynamic alignment, from every base 0 to VF + 1
// elements past a 64-byte boundary) and masked main loops (exact counts 1
// and VF - 1), at VF 4, 8 and 16 (AVX-512 hosts): counts 0 to 1003 (so 0,
// 1, VF - 1, VF, VF + 1) write what the scalar loops do, bit for bit, with
// as many calls of the body: a lane reading another's or an earlier
// iteration's words, or a call for a lane past the bound, shows.
TEST_F(CodeGenLLVMJit, ByValCallsInMaskedLoopsPassEachLaneItsOwnCopy) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<std::string> Names = {"bv_masked", "bv_unmasked"};
  for (unsigned VF : {4u, 8u, 16u}) {
    if (VF == 16 && !sys::getHostCPUFeatures().lookup("avx512f"))
      continue;
    const std::string At = " at VF " + std::to_string(VF);
    const std::string Source = byValMaskedKernels(VF);
    const std::string Masked = "bv_take" + std::to_string(VF) + "m";
    // Masked remainders. Each build counts in its own global from 0: a
    // scalar build each.
    const std::string Pragmas = withVectorRemainderPragmas(Source, VF);
    for (bool Check : {true, false}) {
      Compiled PragmaScalar = compile(false, Pragmas.c_str());
      ASSERT_TRUE(PragmaScalar.Error.empty()) << PragmaScalar.Error;
      Compiled Vector = [&] {
        MaskedRemaindersForced Forced(Check);
        EXPECT_TRUE(Forced.found());
        return compile(true, Pragmas.c_str());
      }();
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      const std::string AtR = At + ", masked remainder" + (Check ? ", threshold" : "");
      for (const std::string &Name : Names) {
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << AtR;
        EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << AtR;
      }
      EXPECT_TRUE(is_contained(Vector.Callees.lookup("bv_masked"), Masked)) << AtR;
      expectTableKernelsAgree(PragmaScalar, Vector, Names, VF, 1003, VF * 5 + Check, AtR);
    }
    // Masked peels.
    {
      Compiled Vector = [&] {
        BoolOptionOverride Peel("vplan-enable-vectorized-peel", true);
        BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
        BoolOptionOverride Force("vplan-force-dyn-alignment", true);
        BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
        EXPECT_TRUE(Peel.found() && Peeling.found() && Force.found() && Min.found());
        return compile(true, Source.c_str());
      }();
      Compiled Scalar = compile(false, Source.c_str());
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const std::string &Name : Names)
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar" << At;
      EXPECT_NE(0u, Vector.OtherMaskedLoops.lookup("bv_masked")) << At << ", dynamic peel";
      EXPECT_TRUE(is_contained(Vector.Callees.lookup("bv_masked"), Masked))
          << At << ", dynamic peel";
      expectTableKernelsAgree(Scalar, Vector, Names, VF, 1003, VF * 9, At + ", dynamic peel");
    }
    // Masked main loops.
    for (unsigned N : {1u, VF - 1}) {
      const std::string Count = substituteKeys(
          Source, {{"icmp slt i32 %i.next, %n", "icmp slt i32 %i.next, " + std::to_string(N)}});
      const std::string AtN = At + ", count " + std::to_string(N);
      Compiled CountScalar = compile(false, Count.c_str()), Vector = compile(true, Count.c_str());
      ASSERT_TRUE(CountScalar.Error.empty()) << CountScalar.Error;
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const std::string &Name : Names)
        EXPECT_TRUE(is_contained(Vector.MaskedMains, Name)) << Name << AtN;
      EXPECT_TRUE(is_contained(Vector.Callees.lookup("bv_masked"), Masked)) << AtN;
      expectTableKernelsAgree(CountScalar, Vector, Names, VF, int32_t(VF + 1), VF * 3 + N, AtN);
    }
  }
}

/// Uniform values stored to one word of `out` (word 76, past every word
/// the element stores reach) under a lane mask: under a condition
/// ("flag_guarded", a value loaded from b[0] under it) and every iteration
/// ("flag_every"), which only a masked loop's lanes past the count mask.
const char *const UniformStoreKernels = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @flag_guarded(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %flag = getelementptr inbounds i32, ptr %out, i64 76
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %odd = and i32 %va, 1
  %take = icmp ne i32 %odd, 0
  br i1 %take, label %then, label %latch
then:
  %vb = load i32, ptr %b, align 4
  %f = add i32 %vb, %n
  store i32 %f, ptr %flag, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %va, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @flag_every(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %flag = getelementptr inbounds i32, ptr %out, i64 76
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %vb = load i32, ptr %b, align 4
  %f = xor i32 %vb, %n
  store i32 %f, ptr %flag, align 4
  %w = add i32 %va, %vb
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %w, ptr %po, align 4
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

// Uniform stores under a lane mask in the loops around the unmasked main
// loop's: a masked main loop (an exact count below the factor), a masked
// remainder (forced by the pragmas) and a vector remainder (after a main
// loop unrolled to 16 lanes). With "vplan-optimize-masked-uniform-stores"
// (the default) the flag is stored once behind a test of the mask, with no
// scatter left in the function; without it, a scatter per masked store
// (the unconditional store is masked only in the masked loops). Both must
// compute what the scalar loop does, bit for bit, at VF 4 and 8, for
// counts that leave the last lanes off, from every base 0 to VF + 1
// elements past a 64-byte boundary.
TEST_F(CodeGenLLVMJit, MaskedUniformStoresAroundTheMainLoopComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Names[] = {"flag_guarded", "flag_every"};
  auto ReplaceAll = [](std::string S, StringRef From, StringRef To) {
    for (size_t At = 0; (At = S.find(From.str(), At)) != std::string::npos; At += To.size())
      S.replace(At, From.size(), To.str());
    return S;
  };
  auto Scatters = [](Compiled &C, StringRef Name) {
    return count_if(C.Callees[Name], [](const std::string &N) {
      return StringRef(N).starts_with("llvm.masked.scatter");
    });
  };
  enum Loop { MaskedMain, MaskedRemainder, VectorRemainder };
  for (unsigned VF : {4u, 8u})
    for (Loop Kind : {MaskedMain, MaskedRemainder, VectorRemainder}) {
      const unsigned Count = VF - 1;
      const std::string At =
          " at VF " + std::to_string(VF) +
          (Kind == MaskedMain        ? ", masked main loop of " + std::to_string(Count)
           : Kind == MaskedRemainder ? std::string(", masked remainder")
                                     : std::string(", vector remainder"));
      std::string Source = ReplaceAll(UniformStoreKernels, "@VF@", std::to_string(VF));
      if (Kind == MaskedMain)
        Source = ReplaceAll(Source, "icmp slt i32 %i.next, %n",
                            "icmp slt i32 %i.next, " + std::to_string(Count));
      else if (Kind == MaskedRemainder)
        Source = withVectorRemainderPragmas(std::move(Source), VF);
      Compiled Scalar = compile(false, Source.c_str());
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      for (bool Optimise : {true, false}) {
        const std::string What = At + (Optimise ? ", optimised" : ", a scatter per store");
        Compiled Vector = [&] {
          BoolOptionOverride Option("vplan-optimize-masked-uniform-stores", Optimise);
          EXPECT_TRUE(Option.found());
          if (Kind != VectorRemainder) {
            MaskedRemaindersForced Forced(true);
            EXPECT_TRUE(Forced.found());
            return compile(true, Source.c_str());
          }
          BoolOptionOverrideT<true> Rem("vplan-enable-non-masked-vectorized-remainder", true);
          BoolOptionOverride Masked("vplan-enable-masked-variant", false);
          // Selection takes the vector remainder from VF * UF 16 on.
          vpo_test::OptionOverride<unsigned, true> UF("vplan-force-uf", 16 / VF);
          EXPECT_TRUE(Rem.found() && Masked.found() && UF.found());
          return compile(true, Source.c_str());
        }();
        ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
        for (const char *Name : Names) {
          const std::vector<std::string> &Loops = Kind == MaskedMain ? Vector.MaskedMains
                                                  : Kind == MaskedRemainder
                                                      ? Vector.MaskedRemainders
                                                      : Vector.VectorRemainders;
          EXPECT_TRUE(is_contained(Loops, Name)) << Name << What;
          if (Kind != VectorRemainder || StringRef(Name) == "flag_guarded") {
            EXPECT_EQ(Optimise, Scatters(Vector, Name) == 0) << Name << What;
          }
        }
        expectElementKernelsAgree(Scalar, Vector, Names,
                                  int32_t(Kind == MaskedMain ? Count : 3 * VF + VF - 1), VF + 1,
                                  VF * 7 + Optimise, What);
      }
    }
}

// Built-ins under divergent masks against the scalar loops, on groups of
// eight lanes where every lane, no lane, every other lane or one lane is
// on, the lanes that are off holding NaNs, infinities, negative zero,
// negative denormals and other negatives (and zero divisors for the
// division): the outputs must be the same bits, and nothing may trap.
TEST_F(CodeGenLLVMJit, MaskedBuiltinsKeepTheScalarResultsOnTheLanesThatAreOn) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  Compiled Scalar = compile(false, MaskedCallKernels), Vector = compile(true, MaskedCallKernels);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  for (const char *Name : {"guarded_sqrt", "nested_sqrt", "guarded_udiv"})
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
  for (const char *Name : {"guarded_sqrt", "nested_sqrt"})
    EXPECT_TRUE(is_contained(Vector.Callees[Name], "_Z4sqrtDv8_f")) << Name;
  EXPECT_TRUE(is_contained(Vector.Callees["guarded_udiv"], "_Z4udivDv8_jS_"));

  const float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Denormal = std::numeric_limits<float>::denorm_min();
  // One row per group of lanes.
  const std::vector<std::array<float, 8>> Rows = {
      {1, 2, 3, 4, 5, 6, 7, 8},
      {-1, -NaN, NaN, -Inf, -0.0f, 0.0f, -Denormal, -1e30f},
      {4, -4, 9, NaN, 16, -Inf, 25, -0.0f},
      {NaN, -2, -Inf, -0.0f, -Denormal, 0.25f, -NaN, -3},
      {Inf, Denormal, 1e30f, 2, 0.5f, 3, 1e-30f, 7},
      {-Inf, -Inf, -Inf, -Inf, -Inf, -Inf, -Inf, Inf},
  };
  std::mt19937 Random(122u);
  const size_t N = Rows.size() * 8;
  std::vector<float> A, B(N);
  for (const auto &Row : Rows)
    A.insert(A.end(), Row.begin(), Row.end());
  for (float &Y : B) {
    const float Pick[] = {-1, NaN, -Inf, 0.5f, 4, 100, -0.0f, Denormal};
    Y = Pick[Random() % 8];
  }
  for (const char *Name : {"guarded_sqrt", "nested_sqrt"}) {
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    std::vector<uint32_t> OutS(N, 0x7f7f7f7fu), OutV(N, 0x7f7f7f7fu);
    for (int64_t Base = 0; Base < int64_t(N); Base += 8) {
      S(A.data(), B.data(), OutS.data(), 0, Base);
      V(A.data(), B.data(), OutV.data(), 0, Base);
    }
    for (size_t K = 0; K < N; ++K)
      EXPECT_EQ(OutS[K], OutV[K]) << Name << " lane " << K << " of input " << A[K];
  }

  // Divisors: all non-zero, all zero, every other one zero, one non-zero.
  std::vector<uint32_t> X(32), D(32);
  for (size_t K = 0; K < 32; ++K) {
    X[K] = Random();
    const size_t Lane = K % 8, Group = K / 8;
    D[K] = Group == 0 ? Random() | 1 : Group == 1 ? 0 : Group == 2 ? (Lane % 2) * (Random() | 1)
                                                                 : Lane == 6 ? 3 : 0;
  }
  KernelFn *S = lookup(Scalar, "guarded_udiv"), *V = lookup(Vector, "guarded_udiv");
  ASSERT_TRUE(S && V);
  std::vector<uint32_t> OutS(32, 0), OutV(32, 0);
  for (int64_t Base = 0; Base < 32; Base += 8) {
    S(X.data(), D.data(), OutS.data(), 0, Base);
    V(X.data(), D.data(), OutV.data(), 0, Base);
  }
  EXPECT_TRUE(OutS == OutV);
}

// Masked variants on (the default) against off, each with selection's own
// choices: the element-wise loops, the reductions of the unrolled table at
// UF 1 and 4, and saxpy over the benchmark's counts must write the same
// bits; with them on, selection takes masked remainders where they pay.
TEST_F(CodeGenLLVMJit, MaskedVariantsOnAndOffComputeTheSame) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const char *const Elements[] = {"add",     "guarded", "pointer",    "stride3",
                                  "iv_last", "exact",   "liveout_rt", "count_out"};
  std::vector<std::string> Tables = {"uadd", "ind_last", "ubypass"};
  for (const UnrollReduction &R : UnrollReductions)
    Tables.push_back(R.Name);
  auto Both = [&](const std::string &Source, Compiled &Off, Compiled &On) {
    {
      BoolOptionOverride Masked("vplan-enable-masked-variant", false);
      EXPECT_TRUE(Masked.found());
      Off = compile(true, Source.c_str());
    }
    On = compile(true, Source.c_str());
    ASSERT_TRUE(Off.Error.empty()) << Off.Error;
    ASSERT_TRUE(On.Error.empty()) << On.Error;
    EXPECT_TRUE(Off.MaskedRemainders.empty() && Off.MaskedMains.empty());
  };
  size_t MaskedLoops = 0;
  for (unsigned VF : {4u, 8u}) {
    for (unsigned UF : {1u, 4u}) {
      const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF);
      Compiled Off, On;
      Both(unrollKernels(VF, UF), Off, On);
      MaskedLoops += On.MaskedRemainders.size();
      expectTableKernelsAgree(Off, On, Tables, VF, int32_t(3 * VF * UF + VF - 1), VF + UF, At);
    }
    std::string ElementSource = remainderKernels(VF) + CountOutKernel;
    for (size_t At; (At = ElementSource.find("@VF@")) != std::string::npos;)
      ElementSource.replace(At, 4, std::to_string(VF));
    Compiled Off, On;
    Both(ElementSource, Off, On);
    MaskedLoops += On.MaskedRemainders.size();
    expectElementKernelsAgree(Off, On, Elements, int32_t(3 * VF + VF - 1), VF + 1, 2 * VF,
                              " at VF " + std::to_string(VF));
  }
  EXPECT_NE(MaskedLoops, 0u) << "selection took no masked remainder";
  // saxpy as the remainder benchmark runs it: 8 lanes, counts around 1000.
  const char *const Saxpy = vpo_test::SimdSaxpyIR;
  Compiled Off, On;
  Both(Saxpy, Off, On);
  using vpo_test::SaxpyFn;
  auto Lookup = [](Compiled &C) -> SaxpyFn * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup("saxpy");
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<SaxpyFn *>();
  };
  SaxpyFn *F0 = Lookup(Off), *F1 = Lookup(On);
  ASSERT_TRUE(F0 && F1);
  std::mt19937 Random(1000u);
  for (int32_t N : {0, 1, 7, 8, 9, 15, 17, 999, 1000, 1001, 1003, 1007}) {
    std::vector<float> X(size_t(N) + 16), Y0(size_t(N) + 16);
    for (size_t K = 0; K < X.size(); ++K) {
      X[K] = float(int32_t(Random() % 2001) - 1000) / 7.0f;
      Y0[K] = float(int32_t(Random() % 2001) - 1000) / 3.0f;
    }
    std::vector<float> Y1(Y0);
    F0(X.data(), Y0.data(), 1.25f, N);
    F1(X.data(), Y1.data(), 1.25f, N);
    EXPECT_EQ(0, std::memcmp(Y0.data(), Y1.data(), Y0.size() * sizeof(float))) << "n " << N;
  }
}

/// SIMD loops with privates, over a count known only at run time:
///   void kernel(ptr a, ptr b, ptr out, i32 n, i64 base)
/// element base + i, out[base + i + 4] per iteration, the privates' values
/// after the loop at out[0 ..]. Every private starts as the words out
/// holds, so a loop that runs no iteration, or a path that writes no final,
/// leaves them as they were:
///  - "pv_array": a last private array of three words, written whole every
///    iteration and read back;
///  - "pv_nonpod": a last private pair with a constructor, a copy
///    assignment and a destructor that count their calls;
///  - "pv_cond_reg": a conditional last private kept in registers (the
///    latest odd element);
///  - "pv_cond_mem": a conditional last private in memory (the same);
///  - "pv_scratch": a private array used as scratch at per-lane indices;
///  - "pv_sincos": a sincos whose outputs are privates.
/// The loops carry the unroll count @UF@ (loop ID !0).
const char *const PrivateKernels = R"(
%pair = type { i32, i32 }
@ctor.calls = global i32 0
@dtor.calls = global i32 0
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
declare void @sincosf(float, ptr, ptr)

define void @pair_ctor(ptr %p) {
  store i32 -1, ptr %p
  %n = load i32, ptr @ctor.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @ctor.calls
  ret void
}
define void @pair_assign(ptr %d, ptr %s) {
  call void @llvm.memcpy.p0.p0.i64(ptr %d, ptr %s, i64 8, i1 false)
  ret void
}
define void @pair_dtor(ptr %p) {
  %n = load i32, ptr @dtor.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @dtor.calls
  ret void
}

define void @pv_array(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %x = alloca [3 x i32], align 4
  call void @llvm.memcpy.p0.p0.i64(ptr %x, ptr %out, i64 12, i1 false)
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 3) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %v = load i32, ptr %pa, align 4
  store i32 %v, ptr %x, align 4
  %e1 = getelementptr inbounds i32, ptr %x, i64 1
  store i32 %i, ptr %e1, align 4
  %e2 = getelementptr inbounds i32, ptr %x, i64 2
  %w = mul i32 %v, 3
  store i32 %w, ptr %e2, align 4
  %r0 = load i32, ptr %x, align 4
  %s = add i32 %r0, %i
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.memcpy.p0.p0.i64(ptr %out, ptr %x, i64 12, i1 false)
  ret void
}

define void @pv_nonpod(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %x = alloca %pair, align 4
  call void @llvm.memcpy.p0.p0.i64(ptr %x, ptr %out, i64 8, i1 false)
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.LASTPRIVATE:NONPOD.TYPED"(ptr %x, %pair zeroinitializer, i32 1, ptr @pair_ctor, ptr @pair_assign, ptr @pair_dtor) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %v = load i32, ptr %pa, align 4
  store i32 %v, ptr %x, align 4
  %e1 = getelementptr inbounds i32, ptr %x, i64 1
  store i32 %i, ptr %e1, align 4
  %s = xor i32 %v, %i
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.memcpy.p0.p0.i64(ptr %out, ptr %x, i64 8, i1 false)
  ret void
}

define void @pv_cond_reg(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %x = alloca i32, align 4
  %x0 = load i32, ptr %out, align 4
  store i32 %x0, ptr %x, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %x.st = load i32, ptr %x, align 4
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %xv = phi i32 [ %x.st, %ph ], [ %x.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %v = load i32, ptr %pa, align 4
  %odd = and i32 %v, 1
  %take = icmp ne i32 %odd, 0
  %x.next = select i1 %take, i32 %v, i32 %xv
  %s = add i32 %v, 1
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  %x.l = phi i32 [ %x.next, %loop ]
  store i32 %x.l, ptr %x, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %x, align 4
  store i32 %r, ptr %out, align 4
  ret void
}

define void @pv_cond_mem(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %x = alloca i32, align 4
  %x0 = load i32, ptr %out, align 4
  store i32 %x0, ptr %x, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED"(ptr %x, i32 0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %v = load i32, ptr %pa, align 4
  %odd = and i32 %v, 1
  %take = icmp ne i32 %odd, 0
  br i1 %take, label %then, label %latch
then:
  store i32 %v, ptr %x, align 4
  br label %latch
latch:
  %s = add i32 %v, 1
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %x, align 4
  store i32 %r, ptr %out, align 4
  ret void
}

define void @pv_scratch(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %tmp = alloca [4 x i32], align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, i32 0, i32 4) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %v = load i32, ptr %pa, align 4
  %k = and i32 %v, 3
  %ke = zext i32 %k to i64
  %kx = xor i64 %ke, 1
  %pk = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 %ke
  %px = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 %kx
  store i32 %v, ptr %pk, align 4
  store i32 %i, ptr %px, align 4
  %lk = load i32, ptr %pk, align 4
  %lx = load i32, ptr %px, align 4
  %s = mul i32 %lk, %lx
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @pv_sincos(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %sp = alloca float, align 4
  %cp = alloca float, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %sp, float 0.0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %cp, float 0.0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %x = load float, ptr %pb, align 4
  call void @sincosf(float %x, ptr %sp, ptr %cp)
  %sv = load float, ptr %sp, align 4
  %cv = load float, ptr %cp, align 4
  %s = fsub float %sv, %cv
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds float, ptr %out, i64 %go
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 @UF@}
)";

/// The private kernels at `VF` and `UF`.
std::string privateKernels(unsigned VF, unsigned UF) {
  return substituteKeys(PrivateKernels,
                        {{"@VF@", std::to_string(VF)}, {"@UF@", std::to_string(UF)}});
}

const char *const PrivateKernelNames[] = {"pv_array",   "pv_nonpod",  "pv_scratch",
                                          "pv_cond_reg", "pv_cond_mem", "pv_sincos"};

/// Runs each private kernel of `Vector` against `Scalar` over counts 0 to
/// MaxN from every base 0 to MaxBase elements past a 64-byte boundary:
/// every output word, the privates' values after the loop included, must
/// be equal, and the pair's constructors and destructors must balance.
void expectPrivateKernelsAgree(Compiled &Scalar, Compiled &Vector, int32_t MaxN, int64_t MaxBase,
                               unsigned Seed, const std::string &At) {
  const size_t Words = size_t(MaxBase + MaxN + 16);
  std::mt19937 Random(Seed);
  std::vector<uint32_t> A(Words), B(Words);
  for (size_t K = 0; K < Words; ++K) {
    A[K] = Random();
    float F = float(int32_t(Random() % 20001) - 10000) / 700.0f;
    std::memcpy(&B[K], &F, 4);
  }
  auto Counter = [](Compiled &C, const char *Global) -> uint32_t * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Global);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<uint32_t *>();
  };
  uint32_t *Ctors = Counter(Vector, "ctor.calls"), *Dtors = Counter(Vector, "dtor.calls");
  ASSERT_TRUE(Ctors && Dtors);
  for (const char *Name : PrivateKernelNames) {
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    for (int32_t N = 0; N <= MaxN; ++N)
      for (int64_t Base = 0; Base <= MaxBase; ++Base) {
        // A guard pattern, and the privates' words before the loop.
        std::vector<uint32_t> OutS(Words, 0x7f7f7f7fu);
        OutS[0] = 0x5a5a1234u + uint32_t(N);
        OutS[1] = 0x77u;
        OutS[2] = 0x1234u;
        std::vector<uint32_t> OutV(OutS);
        *Ctors = *Dtors = 0;
        S(A.data(), B.data(), OutS.data(), N, Base);
        V(A.data(), B.data(), OutV.data(), N, Base);
        EXPECT_TRUE(OutS == OutV) << Name << At << ", n " << N << ", base " << Base;
        EXPECT_EQ(*Ctors, *Dtors) << Name << At << ", n " << N << ", base " << Base;
      }
  }
}

// Loops with privates take the scalar remainder: the vector loop writes
// each last private's value from its last lane into the original, and the
// source loop, running the rest, writes the original itself; a
// conditional last private in registers starts the remainder at the
// vector loop's final, and one in memory is found where the vector loop
// left it. Counts the vector loop skips run the source loop alone. Each
// scenario against the scalar loops over counts 0 to 3 VF UF + VF + 1
// from every base 0 to VF + 1 (0 to 15 with the peel):
//  - masked variants off: the scalar remainder after the vector loop, at
//    UF 1 and 2; from VF * UF 16 on a vector remainder in front of it,
//    with privates of its own lanes (counts to 1003 too);
//  - the generator that follows the ScalVec analysis, with the merged
//    scalar remainder (it takes the privates that need no final);
//  - masked remainders taken with the run-time threshold (VF 8): a masked
//    remainder with the scalar remainder behind it, which takes the
//    remainders shorter than the threshold (and the sincos loop, which no
//    masked loop runs, the scalar remainder alone);
//  - a dynamic peel (forced) in front: the peel, then the vector loop and
//    the scalar remainder, where a count too short for both goes from the
//    peel straight to the remainder;
//  - at VF 8, a masked peel with masked remainders behind the threshold:
//    the private's value from the last loop that ran, of four.
TEST_F(CodeGenLLVMJit, LoopsWithPrivatesRunTheirScalarRemainders) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  // From VF * UF 16 on, selection puts a vector remainder in front of the
  // scalar one.
  const std::pair<unsigned, unsigned> Factors[] = {{4, 1}, {4, 2}, {4, 4}, {8, 1}, {8, 2}};
  for (auto [VF, UF] : Factors) {
    const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF);
    const std::string Source = privateKernels(VF, UF);
    const int32_t MaxN = int32_t(3 * VF * UF + VF + 1);
    Compiled Scalar = compile(false, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    {
      BoolOptionOverride Masked("vplan-enable-masked-variant", false);
      EXPECT_TRUE(Masked.found());
      Compiled Vector = compile(true, Source.c_str());
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const char *Name : PrivateKernelNames) {
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At << " stayed scalar";
        EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << At;
        EXPECT_TRUE(is_contained(Vector.SourceLoops, Name)) << Name << At;
      }
      // Each vector remainder keeps privates of its own lanes and
      // finalises them after the loop before it. Whether the others'
      // remainders pay is selection's to price.
      if (VF * UF >= 16) {
        for (const char *Name : {"pv_array", "pv_cond_reg"})
          EXPECT_TRUE(is_contained(Vector.VectorRemainders, Name)) << Name << At;
        expectPrivateKernelsAgree(Scalar, Vector, 1003, 1, VF * 37 + UF, At + ", to 1003");
      }
      expectPrivateKernelsAgree(Scalar, Vector, MaxN, VF + 1, VF * 23 + UF, At);
    }
    {
      BoolOptionOverride FollowScalVec("vplan-enable-sva-cg", true);
      EXPECT_TRUE(FollowScalVec.found());
      Compiled Vector = compile(true, Source.c_str());
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      // The privates without a final run the vector loop and the scalar
      // remainder of one merged plan.
      for (const char *Name : {"pv_scratch", "pv_sincos"}) {
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At << ", ScalVec";
        EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << At << ", ScalVec";
      }
      expectPrivateKernelsAgree(Scalar, Vector, MaxN, VF + 1, VF * 19 + UF,
                                At + ", ScalVec-driven generator");
    }
    // At VF 4 one masked iteration costs more than the scalar ones it
    // would replace: no masked remainder is taken there.
    if (VF == 8) {
      MaskedRemaindersForced Forced(true);
      EXPECT_TRUE(Forced.found());
      Compiled Vector = compile(true, Source.c_str());
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const char *Name : PrivateKernelNames) {
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At << " stayed scalar";
        EXPECT_TRUE(is_contained(Vector.SourceLoops, Name)) << Name << At << ", threshold";
      }
      // Their threshold is 5 of the 8 lanes: remainders of 1 to 4 run
      // the source loop, 5 to 7 the masked one.
      for (const char *Name : {"pv_array", "pv_cond_reg"})
        EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << At << ", threshold";
      EXPECT_FALSE(is_contained(Vector.MaskedRemainders, "pv_sincos")) << At << ", threshold";
      expectPrivateKernelsAgree(Scalar, Vector, MaxN, VF + 1, VF * 29 + UF,
                                At + ", masked remainders behind the threshold");
    }
    if (UF != 1)
      continue;
    {
      BoolOptionOverride Masked("vplan-enable-masked-variant", false);
      BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
      BoolOptionOverride Force("vplan-force-dyn-alignment", true);
      BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
      EXPECT_TRUE(Masked.found() && Peeling.found() && Force.found() && Min.found());
      Compiled Vector = compile(true, Source.c_str());
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const char *Name : PrivateKernelNames)
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At << " stayed scalar";
      for (const char *Name : {"pv_array", "pv_cond_reg", "pv_cond_mem"})
        EXPECT_TRUE(is_contained(Vector.Peeled, Name)) << Name << At << ", peel";
      expectPrivateKernelsAgree(Scalar, Vector, MaxN, 15, VF * 31, At + ", dynamic peel");
    }
    if (VF != 8)
      continue;
    {
      MaskedRemaindersForced Forced(true);
      BoolOptionOverride Peel("vplan-enable-vectorized-peel", true);
      BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
      BoolOptionOverride Force("vplan-force-dyn-alignment", true);
      BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
      EXPECT_TRUE(Forced.found() && Peel.found() && Peeling.found() && Force.found() &&
                  Min.found());
      Compiled Vector = compile(true, Source.c_str());
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const char *Name : PrivateKernelNames)
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << At << " stayed scalar";
      // Each masked loop finalises its own lanes after the loop before it.
      for (const char *Name : {"pv_array", "pv_cond_reg"})
        EXPECT_EQ(2u, Vector.OtherMaskedLoops.lookup(Name)) << Name << At << ", masked peel";
      expectPrivateKernelsAgree(Scalar, Vector, MaxN, 15, VF * 43,
                                At + ", masked peel and masked remainder");
    }
  }
}

// What selection prices out of a vector remainder, the remainder pragma
// asks for: calls made lane by lane (one call per lane at R lanes costs
// more than R scalar iterations, so no gain ever takes them) and
// privates built and destroyed lane by lane, non-POD objects among them.
// Each remainder decides its calls and builds its privates at its own
// factor, and finalises them after the loop before it. At VF 8, UF 2
// and at VF 4, UF 4, the masked variants off: every loop gets its vector
// remainder, and counts 0 to 1003 from every base 0 to VF + 1 write what
// the scalar loops do, bit for bit, with as many objects destroyed as
// built.
TEST_F(CodeGenLLVMJit, VectorRemaindersThePragmaAsksForComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::vector<VecDesc> Forms;
  for (unsigned W : {4u, 8u})
    Forms.emplace_back("sinf", W == 4 ? "vsinf4" : "vsinf8", ElementCount::getFixed(W), false,
                       W == 4 ? "_ZGV_LLVM_N4v" : "_ZGV_LLVM_N8v", std::nullopt);
  const std::vector<std::string> Calls = {"call_variants", "call_eight", "call_serial",
                                          "fcall_library", "call_byval"};
  for (auto [VF, UF] : {std::pair{8u, 2u}, {4u, 4u}}) {
    const std::string At = " at VF " + std::to_string(VF) + ", UF " + std::to_string(UF) +
                           ", remainder pragma";
    const std::string CallSource = withVectorRemainderPragmas(callRemainderKernels(VF, UF), VF);
    const std::string PrivateSource = withVectorRemainderPragmas(privateKernels(VF, UF), VF);
    Compiled CallScalar = compile(false, CallSource.c_str()),
             PrivateScalar = compile(false, PrivateSource.c_str());
    ASSERT_TRUE(CallScalar.Error.empty()) << CallScalar.Error;
    ASSERT_TRUE(PrivateScalar.Error.empty()) << PrivateScalar.Error;
    BoolOptionOverride Masked("vplan-enable-masked-variant", false);
    EXPECT_TRUE(Masked.found());
    Compiled CallVector = compile(true, CallSource.c_str(), Forms),
             PrivateVector = compile(true, PrivateSource.c_str());
    ASSERT_TRUE(CallVector.Error.empty()) << CallVector.Error;
    ASSERT_TRUE(PrivateVector.Error.empty()) << PrivateVector.Error;
    for (const std::string &Name : Calls) {
      EXPECT_TRUE(is_contained(CallVector.Vectorised, Name)) << Name << " stayed scalar" << At;
      EXPECT_TRUE(is_contained(CallVector.VectorRemainders, Name)) << Name << At;
    }
    for (const char *Name : PrivateKernelNames) {
      EXPECT_TRUE(is_contained(PrivateVector.Vectorised, Name)) << Name << " stayed scalar" << At;
      EXPECT_TRUE(is_contained(PrivateVector.VectorRemainders, Name)) << Name << At;
    }
    expectTableKernelsAgree(CallScalar, CallVector, Calls, VF, 1003, VF * 41 + UF, At);
    expectPrivateKernelsAgree(PrivateScalar, PrivateVector, 1003, VF + 1, VF * 47 + UF, At);
  }
}

/// Strided fields of records: pairs read and written whole, and triples of
/// which the first and last field are read and written, the middle one a
/// gap the stores must leave, under no condition and under a lane
/// condition. Record `base + i` is the loop's `i`th; the last kernel reads
/// the records from `base + n - 1` down, under a lane condition, and
/// writes them to out from its word 80 on.
const char *const GroupedKernels = R"IR(
target triple = "x86_64-pc-linux"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @pairs(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %g = add nuw nsw i64 %base, %i
  %e = shl nuw nsw i64 %g, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds i32, ptr %a, i64 %e
  %po = getelementptr inbounds i32, ptr %a, i64 %o
  %x = load i32, ptr %pe, align 4
  %y = load i32, ptr %po, align 4
  %s = add i32 %x, %y
  %d = sub i32 %x, %y
  %qe = getelementptr inbounds i32, ptr %out, i64 %e
  %qo = getelementptr inbounds i32, ptr %out, i64 %o
  store i32 %s, ptr %qe, align 4
  store i32 %d, ptr %qo, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @ends(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %g = add nuw nsw i64 %base, %i
  %e = mul nuw nsw i64 %g, 3
  %l = add nuw nsw i64 %e, 2
  %pe = getelementptr inbounds i32, ptr %a, i64 %e
  %pl = getelementptr inbounds i32, ptr %a, i64 %l
  %x = load i32, ptr %pe, align 4
  %z = load i32, ptr %pl, align 4
  %s = add i32 %x, %z
  %d = sub i32 %x, %z
  %qe = getelementptr inbounds i32, ptr %out, i64 %e
  %ql = getelementptr inbounds i32, ptr %out, i64 %l
  store i32 %s, ptr %qe, align 4
  store i32 %d, ptr %ql, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @guarded_pairs(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %g = add nuw nsw i64 %base, %i
  %pk = getelementptr inbounds i32, ptr %b, i64 %g
  %k = load i32, ptr %pk, align 4
  %bit = and i32 %k, 1
  %on = icmp ne i32 %bit, 0
  br i1 %on, label %then, label %latch
then:
  %e = shl nuw nsw i64 %g, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds i32, ptr %a, i64 %e
  %po = getelementptr inbounds i32, ptr %a, i64 %o
  %x = load i32, ptr %pe, align 4
  %y = load i32, ptr %po, align 4
  %s = add i32 %x, %y
  %q = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s, ptr %q, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @guarded_reversed(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  %last = add nsw i64 %base, %ne
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %g = add nuw nsw i64 %base, %i
  %pk = getelementptr inbounds i32, ptr %b, i64 %g
  %k = load i32, ptr %pk, align 4
  %bit = and i32 %k, 1
  %on = icmp ne i32 %bit, 0
  br i1 %on, label %then, label %latch
then:
  %r0 = sub nsw i64 %last, %i
  %r = sub nsw i64 %r0, 1
  %e = shl nsw i64 %r, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds i32, ptr %a, i64 %e
  %po = getelementptr inbounds i32, ptr %a, i64 %o
  %x = load i32, ptr %pe, align 4
  %y = load i32, ptr %po, align 4
  %s = sub i32 %x, %y
  %q = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s, ptr %q, align 4
  %d = add i32 %x, %y
  %we = add nuw nsw i64 %e, 80
  %wo = add nuw nsw i64 %o, 80
  %qe = getelementptr inbounds i32, ptr %out, i64 %we
  %qo = getelementptr inbounds i32, ptr %out, i64 %wo
  store i32 %d, ptr %qe, align 4
  store i32 %s, ptr %qo, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)IR";

TEST_F(CodeGenLLVMJit, GroupedStridedAccessesComputeWhatSeparateOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the groups are sized for 256-bit registers";
  using vpo::VPlanVLSLevelVariant;
  const char *const Names[] = {"pairs", "ends", "guarded_pairs", "guarded_reversed"};
  for (unsigned VF : {4u, 8u}) {
    std::string Source = GroupedKernels;
    for (size_t At; (At = Source.find("@VF@")) != std::string::npos;)
      Source.replace(At, 4, std::to_string(VF));
    Compiled Separate = [&] {
      OptionOverrideT<VPlanVLSLevelVariant> Never("vplan-vls-level", vpo::VPlanVLSNever);
      EXPECT_TRUE(Never.found());
      return compile(true, Source.c_str());
    }();
    for (VPlanVLSLevelVariant Level : {vpo::VPlanVLSAuto, vpo::VPlanVLSAlways}) {
      OptionOverrideT<VPlanVLSLevelVariant> Set("vplan-vls-level", Level);
      Compiled Grouped = compile(true, Source.c_str());
      ASSERT_TRUE(Separate.Error.empty() && Grouped.Error.empty())
          << Separate.Error << Grouped.Error;
      const std::string At = " at VF " + std::to_string(VF) + ", level " + std::to_string(Level);
      std::mt19937 Random(VF * 7 + Level);
      // Three words a record, up to 4 * VF records from up to 3 past the
      // start, and guard words behind.
      alignas(64) uint32_t A[160], B[160];
      for (size_t K = 0; K < std::size(A); ++K) {
        A[K] = Random();
        B[K] = Random();
      }
      for (const char *Name : Names) {
        EXPECT_TRUE(is_contained(Grouped.Vectorised, Name)) << Name << At;
        KernelFn *S = lookup(Separate, Name), *G = lookup(Grouped, Name);
        ASSERT_TRUE(S && G) << Name;
        for (int32_t N = 0; N <= int32_t(4 * VF); ++N)
          for (int64_t Base = 0; Base <= 3; ++Base) {
            alignas(64) uint32_t OutS[160], OutG[160];
            std::fill(std::begin(OutS), std::end(OutS), 0x7f7f7f7fu);
            std::fill(std::begin(OutG), std::end(OutG), 0x7f7f7f7fu);
            S(A, B, OutS, N, Base);
            G(A, B, OutG, N, Base);
            EXPECT_EQ(0, std::memcmp(OutS, OutG, sizeof OutS))
                << Name << At << ", n " << N << ", base " << Base;
          }
      }
    }
  }
}


/// Pairs a[2i], a[2i+1] read, and b[2i], b[2i+1] updated, in SIMD loops of
/// @VF@ lanes peeled for out[i]: void kernel(ptr a, ptr b, ptr out, i32 n,
/// i64 unused). The divisions make a masked peel iteration cheaper than
/// its scalar ones. The second kernel reads and updates the pairs from the
/// last down; the third works under a lane condition read from out[i].
const char *const PeelPairKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @peel_pairs(ptr %a, ptr %b, ptr %out, i32 %n, i64 %unused) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %be = getelementptr inbounds float, ptr %b, i64 %e
  %bo = getelementptr inbounds float, ptr %b, i64 %o
  %br = load float, ptr %be, align 4
  %bi = load float, ptr %bo, align 4
  %m = fmul float %re, %im
  %s = fadd float %br, %m
  %d0 = fsub float %re, %im
  %d = fsub float %bi, %d0
  store float %s, ptr %be, align 4
  store float %d, ptr %bo, align 4
  %w0 = fadd float %re, %im
  %w1 = fdiv float %w0, %s
  %w2 = fdiv float %w1, %d
  %w = fdiv float %w2, %re
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %w, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @peel_reversed(ptr %a, ptr %b, ptr %out, i32 %n, i64 %unused) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %r0 = sub nsw i64 %ne, %i
  %r = sub nsw i64 %r0, 1
  %e = shl nsw i64 %r, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %be = getelementptr inbounds float, ptr %b, i64 %e
  %bo = getelementptr inbounds float, ptr %b, i64 %o
  %br = load float, ptr %be, align 4
  %bi = load float, ptr %bo, align 4
  %m = fmul float %re, %im
  %s = fadd float %br, %m
  %d0 = fsub float %re, %im
  %d = fsub float %bi, %d0
  store float %s, ptr %be, align 4
  store float %d, ptr %bo, align 4
  %w0 = fadd float %re, %im
  %w1 = fdiv float %w0, %s
  %w2 = fdiv float %w1, %d
  %w = fdiv float %w2, %re
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %w, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @peel_guarded(ptr %a, ptr %b, ptr %out, i32 %n, i64 %unused) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %q = getelementptr inbounds float, ptr %out, i64 %i
  %v = load float, ptr %q, align 4
  %on = fcmp ogt float %v, 1.5
  br i1 %on, label %then, label %latch
then:
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %be = getelementptr inbounds float, ptr %b, i64 %e
  %bo = getelementptr inbounds float, ptr %b, i64 %o
  %br = load float, ptr %be, align 4
  %bi = load float, ptr %bo, align 4
  %s = fadd float %br, %re
  %d = fadd float %bi, %im
  store float %s, ptr %be, align 4
  store float %d, ptr %bo, align 4
  %w0 = fmul float %re, %im
  %w1 = fdiv float %w0, %v
  %w2 = fdiv float %w1, %s
  %w = fdiv float %w2, %d
  store float %w, ptr %q, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)IR";

/// Pages of memory with an unreadable page on either side.
class GuardedPages {
public:
  explicit GuardedPages(size_t Bytes) {
    Page = size_t(sysconf(_SC_PAGESIZE));
    Length = (Bytes + Page - 1) / Page * Page + 2 * Page;
    void *At = mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (At == MAP_FAILED)
      return;
    Base = static_cast<char *>(At);
    if (mprotect(Base, Page, PROT_NONE) != 0 || mprotect(end(), Page, PROT_NONE) != 0) {
      munmap(Base, Length);
      Base = nullptr;
    }
  }
  ~GuardedPages() {
    if (Base)
      munmap(Base, Length);
  }
  GuardedPages(const GuardedPages &) = delete;
  GuardedPages &operator=(const GuardedPages &) = delete;
  bool valid() const { return Base != nullptr; }
  /// The first byte of the unreadable page after the writable ones.
  char *end() const { return Base + Length - Page; }

private:
  char *Base = nullptr;
  size_t Page = 0, Length = 0;
};

// Strided-access groups in a masked peel ("vplan-enable-vectorized-peel",
// dynamic peeling forced, grouping at "always"): the peel's wide accesses
// take the peel's lanes only. The pair arrays end right below an
// unreadable page, and out[i], whose address sets the peel count, starts
// at every byte offset 0 to 63 past a 64-byte boundary (offsets no count
// aligns skip the peel), over counts 0 to 5 VF + 1, at VF 8 and, on a
// 512-bit host, 16. A peel lane at or past the count that read or wrote
// its pairs would update b twice, with the vector loop; a lane past the
// end of the arrays would fault. Against the
// scalar loops bit for bit: the masked peel alone, with the masked
// remainder that runs a copy of the same plan, and with the peel's
// grouping off ("vplan-rem-peel-vls").
TEST_F(CodeGenLLVMJit, GroupedAccessesInMaskedPeelsStayWithinThePeelsLanes) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the peel is sized for 256-bit registers";
  using vpo::VPlanVLSLevelVariant;
  struct Variant {
    const char *Name;
    bool PeelGroups, MaskedRemainder;
  };
  const Variant Variants[] = {
      {"masked peel", true, false},
      {"masked peel and masked remainder", true, true},
      {"masked peel, its grouping off", false, false},
  };
  struct Kernel {
    const char *Name;
    /// The pairs are grouped in the masked loops too: a negative stride
    /// groups in the vector loop only, the lane mask being in lane order.
    bool MaskedGroups;
  };
  const Kernel Kernels[] = {
      {"peel_pairs", true}, {"peel_reversed", false}, {"peel_guarded", true}};
  std::vector<unsigned> Factors = {8};
  if (sys::getHostCPUFeatures().lookup("avx512f"))
    Factors.push_back(16);
  for (unsigned VF : Factors) {
    const std::string Source = substituteKeys(PeelPairKernels, {{"@VF@", std::to_string(VF)}});
    Compiled Scalar = compile(false, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    const int32_t MaxN = int32_t(5 * VF + 1);
    for (const Variant &V : Variants) {
      Compiled Vector = [&] {
        OptionOverrideT<VPlanVLSLevelVariant> Level("vplan-vls-level", vpo::VPlanVLSAlways);
        BoolOptionOverride Peel("vplan-enable-vectorized-peel", true);
        BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
        BoolOptionOverride Force("vplan-force-dyn-alignment", true);
        BoolOptionOverride Min("vplan-calc-min-profitable-dyn-peel-tc", false);
        BoolOptionOverride Groups("vplan-rem-peel-vls", V.PeelGroups);
        std::optional<MaskedRemaindersForced> Forced;
        if (V.MaskedRemainder)
          Forced.emplace(true);
        EXPECT_TRUE(Level.found() && Peel.found() && Peeling.found() && Force.found() &&
                    Min.found() && Groups.found() && (!Forced || Forced->found()));
        return compile(true, Source.c_str());
      }();
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      for (const auto &[Name, MaskedGroups] : Kernels) {
        SCOPED_TRACE(std::string(Name) + ", " + V.Name + ", VF " + std::to_string(VF));
        EXPECT_TRUE(is_contained(Vector.Vectorised, Name));
        // The peel is masked, the remainder too when forced (at VF 16 the
        // cost model takes it anyway).
        EXPECT_FALSE(is_contained(Vector.Peeled, Name));
        const unsigned Masked = Vector.OtherMaskedLoops.lookup(Name);
        EXPECT_GE(Masked, 1u);
        if (V.MaskedRemainder || VF == 8) {
          EXPECT_EQ(Masked, V.MaskedRemainder ? 2u : 1u);
        }
        // The pairs of a and b, grouped in the vector loop and, unless off,
        // in each masked loop.
        EXPECT_EQ(Vector.GroupLoads.lookup(Name),
                  2 + (V.PeelGroups && MaskedGroups ? 2 * Masked : 0));
        KernelFn *S = lookup(Scalar, Name), *G = lookup(Vector, Name);
        ASSERT_TRUE(S && G);
        const size_t PairBytes = size_t(MaxN) * 2 * sizeof(float);
        const size_t OutBytes = size_t(MaxN) * sizeof(float) + 128;
        GuardedPages A(PairBytes), BS(PairBytes), BG(PairBytes), OutS(OutBytes), OutG(OutBytes);
        ASSERT_TRUE(A.valid() && BS.valid() && BG.valid() && OutS.valid() && OutG.valid());
        std::mt19937 Random(7);
        std::uniform_real_distribution<float> Value(1.0f, 2.0f);
        for (int32_t N = 0; N <= MaxN; ++N)
          for (unsigned Offset = 0; Offset < 64; ++Offset) {
            const size_t Pairs = size_t(N) * 2 * sizeof(float);
            auto *PA = reinterpret_cast<float *>(A.end() - Pairs);
            char *BSAt = BS.end() - Pairs, *BGAt = BG.end() - Pairs;
            // out starts at the offset past a 64-byte boundary, its end
            // below the page (both pages' ends are 64-byte aligned).
            const uintptr_t End = reinterpret_cast<uintptr_t>(OutS.end());
            const uintptr_t Start =
                ((End - size_t(N) * sizeof(float) - 64) & ~uintptr_t(63)) + Offset;
            char *OutSAt = OutS.end() - (End - Start), *OutGAt = OutG.end() - (End - Start);
            for (int32_t K = 0; K < 2 * N; ++K) {
              PA[K] = Value(Random);
              const float B = Value(Random) + 2.0f;
              std::memcpy(BSAt + K * sizeof(float), &B, sizeof B);
              std::memcpy(BGAt + K * sizeof(float), &B, sizeof B);
            }
            for (int32_t K = 0; K < N; ++K) {
              const float Out = Value(Random);
              std::memcpy(OutSAt + K * sizeof(float), &Out, sizeof Out);
              std::memcpy(OutGAt + K * sizeof(float), &Out, sizeof Out);
            }
            S(PA, BSAt, OutSAt, N, 0);
            G(PA, BGAt, OutGAt, N, 0);
            ASSERT_EQ(0, std::memcmp(BSAt, BGAt, Pairs)) << "b, n " << N << ", offset " << Offset;
            ASSERT_EQ(0, std::memcmp(OutSAt, OutGAt, size_t(N) * sizeof(float)))
                << "out, n " << N << ", offset " << Offset;
          }
      }
    }
  }
}

/// Updates of an element chosen per lane, a[idx[i]] op= u, in SIMD loops of
/// 16 lanes: void kernel(ptr a, ptr idx, ptr c, i32 n, i64 u). The index is
/// read as i32 and extended (sign or zero), or made by a wrapping add, or
/// divided; the update is a constant, the uniform argument `u`, or a
/// value of each lane's own (the two per-lane kernels). One update runs on
/// the lanes whose `c` is odd. One kernel updates the array twice, at the
/// indexes of `idx` and of `c`, each a histogram of its own. The last
/// kernel doubles the element, which combines no lanes' updates: it must
/// compute what its scalar loop does.
const char *const Histograms = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @hist_add(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_sub_wide(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %k.low = and i32 %k, 63
  %ke = zext i32 %k.low to i64
  %pa = getelementptr inbounds i64, ptr %a, i64 %ke
  %old = load i64, ptr %pa, align 8
  %new = sub i64 %old, %u
  store i64 %new, ptr %pa, align 8
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_fadd(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ke
  %old = load float, ptr %pa, align 4
  %new = fadd fast float %old, 0.5
  store float %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_wrap(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %raw = load i32, ptr %pi, align 4
  %k = add i32 %raw, 2147483647
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 1
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_halves(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  %u32 = trunc i64 %u to i32
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %k = udiv i32 %i, 4
  %ke = zext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %u32, %old
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_guarded(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %pc = getelementptr inbounds i32, ptr %c, i32 %i
  %v = load i32, ptr %pc, align 4
  %odd = trunc i32 %v to i1
  br i1 %odd, label %then, label %latch
then:
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_guarded_per_lane(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %latch ]
  %pc = getelementptr inbounds i32, ptr %c, i32 %i
  %v = load i32, ptr %pc, align 4
  %odd = trunc i32 %v to i1
  br i1 %odd, label %then, label %latch
then:
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ke
  %old = load float, ptr %pa, align 4
  %vf = sitofp i32 %v to float
  %new = fadd fast float %old, %vf
  store float %new, ptr %pa, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_per_lane(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pc = getelementptr inbounds i32, ptr %c, i32 %i
  %v = load i32, ptr %pc, align 4
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, %v
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_twice(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %pc = getelementptr inbounds i32, ptr %c, i32 %i
  %v = load i32, ptr %pc, align 4
  %j = and i32 %v, 7
  %je = zext i32 %j to i64
  %pb = getelementptr inbounds i32, ptr %a, i64 %je
  %old2 = load i32, ptr %pb, align 4
  %new2 = add i32 %old2, 5
  store i32 %new2, ptr %pb, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_narrow_index(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i8, ptr %pi, align 4
  %pa = getelementptr inbounds i32, ptr %a, i8 %k
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_wrapping_recurrence(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %k = phi i8 [ 0, %ph ], [ %k.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i8 %k
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %k.next = add i8 %k, 64
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_double(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i32 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, %old
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}
)IR";

Compiled compileHistograms(bool Vectorise, const char *Source = Histograms, unsigned UF = 0) {
  using BoolOverride = vpo_test::OptionOverride<bool>;
  BoolOverride Idioms("vplan-enable-vconflict-idioms", true);
  vpo_test::OptionOverride<unsigned, true> ForcedUF("vplan-force-uf", UF);
  EXPECT_TRUE(Idioms.found() && ForcedUF.found());
  const char *Pipeline = Vectorise
                             ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                             : "function(vpo-cfg-restructuring,vpo-directive-cleanup)";
  // An AVX-512 tier without the conflict-detection instructions: the lanes
  // compare their indexes in generic vector code, which the host runs.
  Compiled C{vpo_test::compileForHost(Source, Pipeline, {}, {}, {},
                                      "+avx512f,+avx512vl,+avx512bw,+avx512dq"),
             {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
  return C;
}

// The conflict idioms vectorised (planned for AVX-512 with the vector-length
// extension, run on the host) against the scalar loops: indexes that repeat
// within a vector, all equal, all distinct, at random, negative, and huge
// ones that a wrapping add brings back in bounds; an 8-bit index (each
// lane's mask has 8 bits, so the factor is at most 8) and an 8-bit
// recurrence stepping by 64, which meets itself every 4 iterations; counts that leave a
// remainder, a count of 13 that a masked loop runs, an update under a
// condition, where the lanes that are off must not count, and the vector
// loop unrolled by 2, whose second part reads what the first stored. Each
// lane's own update (a loop of permutes sums the lanes of one index) runs
// unconditionally and under a condition. Every element, updated or not, must come
// out equal.
TEST_F(CodeGenLLVMJit, ConflictIdiomsComputeWhatTheScalarLoopsDo) {
  std::string Thirteen = Histograms;
  for (size_t At = 0; (At = Thirteen.find("%i.next, %n")) != std::string::npos;)
    Thirteen.replace(At, 11, "%i.next, 13");
  for (unsigned UF : {0u, 2u})
  for (const char *Source : {Histograms, Thirteen.c_str()}) {
  const bool Fixed = Source != Histograms;
  Compiled Scalar = compileHistograms(false, Source),
           Vector = compileHistograms(true, Source, UF);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  struct Pattern {
    const char *Name;
    int32_t (*Index)(int32_t I, std::mt19937 &R);
  };
  const Pattern Patterns[] = {
      {"repeat by 3", [](int32_t I, std::mt19937 &) { return I % 3; }},
      {"all equal", [](int32_t, std::mt19937 &) { return 7; }},
      {"distinct", [](int32_t I, std::mt19937 &) { return I - 60; }},
      {"random of 5", [](int32_t, std::mt19937 &R) { return int32_t(R() % 5) - 2; }},
      {"random of 120", [](int32_t, std::mt19937 &R) { return int32_t(R() % 120) - 60; }},
      {"pairs", [](int32_t I, std::mt19937 &) { return (I / 2) * 5 % 61 - 30; }},
  };
  const char *const Vectorised[] = {"hist_add",    "hist_sub_wide", "hist_fadd",
                                    "hist_wrap",   "hist_halves",   "hist_guarded",
                                    "hist_twice",  "hist_narrow_index",
                                    "hist_wrapping_recurrence"};
  for (const char *Name : Vectorised)
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name;
  // Lanes' own updates are combined in a loop of the unmasked main loop;
  // the masked loop of 13 has no such loop and stays scalar.
  for (const char *Name : {"hist_per_lane", "hist_guarded_per_lane"})
    EXPECT_EQ(!Fixed, is_contained(Vector.Vectorised, std::string(Name))) << Name;
  std::vector<int32_t> Counts = {0, 1, 15, 16, 17, 31, 48, 100, 121};
  if (Fixed)
    Counts = {13};
  for (const char *Name : {"hist_add", "hist_sub_wide", "hist_fadd", "hist_wrap", "hist_halves",
                           "hist_guarded", "hist_guarded_per_lane", "hist_per_lane",
                           "hist_twice", "hist_double", "hist_narrow_index",
                           "hist_wrapping_recurrence"}) {
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    const bool Wraps = std::string(Name) == "hist_wrap";
    for (const Pattern &P : Patterns)
      for (int32_t N : Counts) {
        std::mt19937 Random(unsigned(N) * 31u + 7u);
        // 128 elements of 8 bytes, addressed from the middle.
        std::vector<uint64_t> AS(128), AV;
        for (uint64_t &W : AS)
          W = Random() & 0xffff;
        AV = AS;
        std::vector<int32_t> Idx(size_t(std::max(N, 1))), Lane(Idx.size());
        for (int32_t I = 0; I < N; ++I) {
          int32_t K = P.Index(I, Random);
          Idx[size_t(I)] = Wraps ? int32_t(uint32_t(K) - 2147483647u) : K;
          Lane[size_t(I)] = int32_t(Random() % 100);
        }
        // 32-bit elements are addressed from element 128 of 256.
        char *MidS = reinterpret_cast<char *>(AS.data()) + 512;
        char *MidV = reinterpret_cast<char *>(AV.data()) + 512;
        // The wide kernel indexes from element 0 by the low 6 bits.
        if (std::string(Name) == "hist_sub_wide") {
          MidS = reinterpret_cast<char *>(AS.data());
          MidV = reinterpret_cast<char *>(AV.data());
        }
        S(MidS, Idx.data(), Lane.data(), N, 11);
        V(MidV, Idx.data(), Lane.data(), N, 11);
        EXPECT_TRUE(AS == AV) << Name << ", " << P.Name << ", n " << N
                              << (Fixed ? ", count 13 in the latch" : "") << ", UF " << UF;
      }
  }
  }
}

/// Updates a[i * u] += 3 whose step `u` is known only at run time, with
/// the product's wrap flag and without.
const char *const RunTimeStepHistograms = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @hist_step(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %k = mul i64 %ie, %u
  %pa = getelementptr inbounds i32, ptr %a, i64 %k
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}

define void @hist_step_nsw(ptr %a, ptr %idx, ptr %c, i32 %n, i64 %u) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %done
ph:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %k = mul nsw i64 %ie, %u
  %pa = getelementptr inbounds i32, ptr %a, i64 %k
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %done
done:
  ret void
}
)IR";

// An index stepping by an amount known only at run time, vectorised with
// the conflict idioms on (planned for AVX-512, run on the host), against
// the scalar loops: a step of 0 puts every lane on one element, which
// must gain 3 per iteration; steps 1, 2, -1 and -3 put the lanes apart.
// Every element must come out equal.
TEST_F(CodeGenLLVMJit, ConflictStepsKnownOnlyAtRunTimeComputeWhatTheScalarLoopsDo) {
  Compiled Scalar = compileHistograms(false, RunTimeStepHistograms),
           Vector = compileHistograms(true, RunTimeStepHistograms);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  for (const char *Name : {"hist_step", "hist_step_nsw"}) {
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name;
    KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    for (int64_t Step : {0, 1, 2, -1, -3})
      for (int32_t N : {1, 15, 16, 17, 40}) {
        std::mt19937 Random(unsigned(N) * 13u + unsigned(Step + 5));
        std::vector<uint32_t> AS(256), AV;
        for (uint32_t &W : AS)
          W = Random() & 0xffff;
        AV = AS;
        S(AS.data() + 128, nullptr, nullptr, N, Step);
        V(AV.data() + 128, nullptr, nullptr, N, Step);
        EXPECT_TRUE(AS == AV) << Name << ", step " << Step << ", n " << N;
      }
  }
}

/// One compare of the narrow-compare table: out[i] = (Ext a[i]) Predicate
/// bound, the lanes a[i] truncated to `Narrow` and extended to `Wide`, the
/// bound an argument, a load from b[0] in the loop (uniform, not hoisted)
/// or b[i] (varying), sign-extended when `Wide` is i128.
struct NarrowCompareCase {
  const char *Predicate;
  const char *Ext;
  const char *Narrow;
  const char *Wide;
  const char *Bound; // "arg", "uniform" or "varying"
  bool BoundFirst;
  /// Whether the compare must be done at the narrow width.
  bool Narrowed;
  std::string name() const {
    return std::string(Predicate) + "_" + Ext + "_" + Narrow + "_" + Wide + "_" + Bound +
           (BoundFirst ? "_bound_first" : "");
  }
};

std::vector<NarrowCompareCase> narrowCompareCases() {
  std::vector<NarrowCompareCase> Cases;
  const char *Unsigned[] = {"ult", "ule", "ugt", "uge"};
  const char *Others[] = {"eq", "ne", "slt", "sle", "sgt", "sge"};
  for (bool BoundFirst : {false, true}) {
    for (const char *P : Unsigned) {
      Cases.push_back({P, "sext", "i32", "i64", "arg", BoundFirst, true});
      Cases.push_back({P, "sext", "i16", "i64", "arg", BoundFirst, true});
      Cases.push_back({P, "sext", "i8", "i64", "arg", BoundFirst, true});
      Cases.push_back({P, "sext", "i32", "i128", "arg", BoundFirst, true});
      Cases.push_back({P, "sext", "i32", "i64", "uniform", BoundFirst, true});
      Cases.push_back({P, "sext", "i32", "i64", "varying", BoundFirst, false});
      Cases.push_back({P, "zext", "i32", "i64", "arg", BoundFirst, false});
    }
    for (const char *P : Others)
      for (const char *Ext : {"sext", "zext"}) {
        Cases.push_back({P, Ext, "i32", "i64", "arg", BoundFirst, false});
        Cases.push_back({P, Ext, "i8", "i64", "arg", BoundFirst, false});
      }
  }
  return Cases;
}

std::string narrowCompareSource(const std::vector<NarrowCompareCase> &Cases) {
  std::string Source = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
)";
  for (const NarrowCompareCase &K : Cases) {
    const std::string Wide = K.Wide, Narrow = K.Narrow, Bound = K.Bound;
    std::string Lanes = "  %vn = trunc i32 %v to " + Narrow + "\n";
    if (Narrow == "i32")
      Lanes = "  %vn = add i32 %v, 0\n";
    Lanes += "  %x = " + std::string(K.Ext) + " " + Narrow + " %vn to " + Wide + "\n";
    std::string Preheader, InLoop, BoundValue = "%bound";
    if (Bound == "uniform")
      InLoop = "  %bl = load i64, ptr %b, align 8\n", BoundValue = "%bl";
    else if (Bound == "varying")
      InLoop = "  %pb = getelementptr inbounds i64, ptr %b, i64 %ie\n"
               "  %bl = load i64, ptr %pb, align 8\n",
      BoundValue = "%bl";
    if (Wide != "i64") {
      (Bound == "arg" ? Preheader : InLoop) += "  %bw = sext i64 " + BoundValue + " to " + Wide + "\n";
      BoundValue = "%bw";
    }
    const std::string Compare = K.BoundFirst ? BoundValue + ", %x" : "%x, " + BoundValue;
    Source += "define void @" + K.name() + R"((ptr %a, ptr %b, ptr %out, i32 %n, i64 %bound) {
entry:
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
)" + Preheader + R"(  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
)" + Lanes + InLoop + "  %c = icmp " + K.Predicate + " " + Wide + " " + Compare + R"(
  %r = zext i1 %c to i32
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %done
done:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}
)";
  }
  return Source;
}

/// The narrow-compare kernels scalar, or vectorised with the narrowing on
/// or off; `Narrowed` gets the functions holding a narrowed bound.
vpo_test::HostJitModule compileNarrowCompares(bool Vectorise, bool Narrow,
                                              std::vector<std::string> &Narrowed) {
  BoolOptionOverride Option("vplan-narrow-extended-uniform-compares", Narrow);
  EXPECT_TRUE(Option.found());
  const char *Pipeline = Vectorise
                             ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                             : "function(vpo-cfg-restructuring,vpo-directive-cleanup)";
  return vpo_test::compileForHost(narrowCompareSource(narrowCompareCases()), Pipeline, {},
                                  [&](const Module &M) {
                                    for (const Function &F : M)
                                      if (any_of(instructions(F), [](const Instruction &I) {
                                            return I.getName().starts_with("narrow.bound");
                                          }))
                                        Narrowed.push_back(F.getName().str());
                                  });
}

// The narrow compare against the wide one and the scalar loop, for every
// predicate, both extensions, lanes of i8, i16 and i32 extended to i64 or
// i128, and bounds that are arguments, uniform loads in the loop or varying
// loads: lanes at both ends of each narrow range and around 0, against
// bounds inside either end of the extended range, at its edges and between
// them (where only the sign of a lane decides). Every output word must be
// equal.
TEST_F(CodeGenLLVMJit, NarrowedComparesOfExtendedLanesKeepEveryBound) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  std::vector<std::string> NarrowedScalar, NarrowedOn, NarrowedOff;
  vpo_test::HostJitModule Scalar = compileNarrowCompares(false, true, NarrowedScalar);
  vpo_test::HostJitModule On = compileNarrowCompares(true, true, NarrowedOn);
  vpo_test::HostJitModule Off = compileNarrowCompares(true, false, NarrowedOff);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(On.Error.empty()) << On.Error;
  ASSERT_TRUE(Off.Error.empty()) << Off.Error;
  EXPECT_TRUE(NarrowedOff.empty());
  EXPECT_TRUE(NarrowedScalar.empty());
  const int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
  std::vector<int32_t> A = {Min, Min + 1, Min + 2, -9, -8, -2, -1, 0,
                            1,   2,       7,       8,  9,  Max - 1, Max, 1 << 30,
                            127, 128, 255, 256, -128, -129, 32767, 32768, 65535, -32768, -32769};
  std::mt19937 Random(69u);
  while (A.size() < 64)
    A.push_back(int32_t(Random()));
  const uint64_t Half = uint64_t(1) << 31, Top = ~uint64_t(0);
  const uint64_t Bounds[] = {0,        1,        2,        7,          8,
                             9,        Half - 2, Half - 1, Half,       Half + 1,
                             Half + 2, (uint64_t(1) << 32) - 1, uint64_t(1) << 32,
                             uint64_t(1) << 63, (uint64_t(1) << 63) - 1, Top - Half - 1,
                             Top - Half, Top - Half + 1, Top - Half + 2, Top - 8, Top - 1, Top,
                             127, 128, 255, 256, Top - 127, Top - 128, 32767, 32768, 65535,
                             Top - 32767, Top - 32768};
  for (const NarrowCompareCase &K : narrowCompareCases()) {
    const std::string Name = K.name();
    EXPECT_TRUE(is_contained(On.Vectorised, Name)) << Name << " stayed scalar";
    if (K.Narrowed) {
      EXPECT_TRUE(is_contained(NarrowedOn, Name)) << Name << " kept its wide compare";
    }
    KernelFn *S = lookup(Scalar, Name.c_str()), *V = lookup(On, Name.c_str()),
             *W = lookup(Off, Name.c_str());
    ASSERT_TRUE(S && V && W) << Name;
    for (uint64_t Bound : Bounds)
      for (int32_t N : {1, 8, 13, 64}) {
        std::vector<uint64_t> B(72);
        for (size_t I = 0; I < B.size(); ++I)
          B[I] = Bound + I * 0x9e3779b97f4a7c15u * (I % 3 == 0);
        std::vector<uint32_t> OutS(72, 0x7f7f7f7fu), OutV(OutS), OutW(OutS);
        S(A.data(), B.data(), OutS.data(), N, int64_t(Bound));
        V(A.data(), B.data(), OutV.data(), N, int64_t(Bound));
        W(A.data(), B.data(), OutW.data(), N, int64_t(Bound));
        EXPECT_TRUE(OutS == OutV) << Name << ", narrow, bound " << Bound << ", n " << N;
        EXPECT_TRUE(OutS == OutW) << Name << ", wide, bound " << Bound << ", n " << N;
      }
  }
}

/// A private array laid out as structure of arrays, at a SIMDLEN of @VF@:
/// rows 0 to 2 the lanes index alike (one vector access of the row each),
/// row K of a per-lane K read at the lane's own address in the row.
const char *const SOARowsKernel = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @soa_rows(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %tmp = alloca [4 x i32], align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, i32 0, i32 4) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %p0 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 0
  %p1 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 1
  %p2 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 2
  store i32 %va, ptr %p0, align 4
  store i32 %vb, ptr %p1, align 4
  %l0 = load i32, ptr %p0, align 4
  %l1 = load i32, ptr %p1, align 4
  %m = mul i32 %l0, %l1
  store i32 %m, ptr %p2, align 4
  %k = and i32 %va, 1
  %ke = zext i32 %k to i64
  %pk = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 %ke
  %lk = load i32, ptr %pk, align 4
  %l2 = load i32, ptr %p2, align 4
  %s = add i32 %l2, %lk
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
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

// The generator that follows the ScalVec analysis on the merged plans the
// plain generator runs, each against the scalar loop:
//  - a vector remainder of half the factor after the main loop unrolled
//    twice: the region pushed to 4 lanes and popped, its outside values
//    widened again at 4, each reduction's accumulator handed from loop to
//    loop;
//  - a scalar peel whose count the base address gives at run time, then
//    the vector loop and the scalar remainder;
//  - masked remainders (the pragmas' form) and masked main loops;
//  - a private array in structure-of-arrays form, its rows shared by the
//    lanes, in the vector loop and the merged scalar remainder.
// A loop with an opcode outside the generator's table (the ordered compare
// of "ubypass") is refused whole after the merge and stays scalar; it must
// compute the same too.
TEST_F(CodeGenLLVMJit, ScalVecDrivenGeneratorRunsTheMergedLoops) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  auto CompileScalVec = [](const std::string &Source) {
    BoolOptionOverride FollowScalVec("vplan-enable-sva-cg", true);
    EXPECT_TRUE(FollowScalVec.found());
    return compile(true, Source.c_str());
  };
  const std::vector<std::string> Tables = {"uadd",         "isum",         "isub", "imax",
                                           "fsum_reassoc", "fsum_ordered", "icond", "fabs_sum"};
  {
    // Vector remainders: 8 lanes at UF 2, then 4.
    const std::string Source = unrollKernels(8, 2);
    Compiled Scalar = compile(false, Source.c_str());
    Compiled Vector = [&] {
      BoolOptionOverride Masked("vplan-enable-masked-variant", false);
      EXPECT_TRUE(Masked.found());
      return CompileScalVec(Source);
    }();
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const std::string &Name : Tables) {
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << ", vector remainder";
      EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << ", vector remainder";
    }
    // The accumulators' phis show the remainder loop of 4 lanes.
    for (const char *Name : {"isum", "imax", "fsum_reassoc", "icond"})
      EXPECT_TRUE(is_contained(Vector.VectorRemainders, Name)) << Name;
    // The value read after the loop is its last lane's final; the ordered
    // compare has no form here.
    EXPECT_TRUE(is_contained(Vector.Vectorised, "ind_last"));
    EXPECT_FALSE(is_contained(Vector.Vectorised, "ubypass"));
    std::vector<std::string> All = Tables;
    All.insert(All.end(), {"ubypass", "ind_last"});
    expectTableKernelsAgree(Scalar, Vector, All, 8, int32_t(3 * 16 + 8 - 1), 8 * 16 + 2 + 5,
                            ", ScalVec, vector remainder");
  }
  for (unsigned VF : {4u, 8u}) {
    // A peel of a run-time count in front.
    const std::string At = ", ScalVec, peel at VF " + std::to_string(VF);
    const std::string Source = remainderKernels(VF);
    Compiled Scalar = compile(false, Source.c_str());
    Compiled Vector = [&] {
      BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
      BoolOptionOverride Dynamic("vplan-force-dyn-alignment", true);
      EXPECT_TRUE(Peeling.found() && Dynamic.found());
      return CompileScalVec(Source);
    }();
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const char *Name : {"add", "guarded"}) {
      EXPECT_TRUE(is_contained(Vector.Peeled, Name)) << Name << At;
      EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << At;
    }
    const char *const Names[] = {"add", "guarded", "pointer", "stride3", "iv_last", "exact"};
    expectElementKernelsAgree(Scalar, Vector, Names, int32_t(4 * VF - 1), 15, VF + 41, At);
  }
  for (unsigned VF : {4u, 8u}) {
    // Masked remainders, as the pragmas ask.
    const std::string At = ", ScalVec, masked remainder at VF " + std::to_string(VF);
    const std::string Source = withVectorRemainderPragmas(unrollKernels(VF, 1), VF);
    Compiled Scalar = compile(false, Source.c_str());
    Compiled Vector = [&] {
      MaskedRemaindersForced Forced(true);
      EXPECT_TRUE(Forced.found());
      return CompileScalVec(Source);
    }();
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const char *Name : {"uadd", "isum", "isub", "imax", "fsum_reassoc", "icond"}) {
      EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << At;
      EXPECT_TRUE(is_contained(Vector.Merged, Name)) << Name << At;
    }
    expectTableKernelsAgree(Scalar, Vector, Tables, VF, int32_t(3 * VF + VF - 1), VF * 5 + 3,
                            At);
  }
  {
    // Masked main loops of a count below the factor.
    std::string Source = unrollKernels(8, 1);
    for (const auto &[From, To] :
         {std::pair<std::string, std::string>{"%ne = sext i32 %n to i64", "%ne = sext i32 5 to i64"},
          {"icmp slt i32 %i.next, %n", "icmp slt i32 %i.next, 5"}})
      for (size_t At = 0; (At = Source.find(From, At)) != std::string::npos; At += To.size())
        Source.replace(At, From.size(), To);
    Compiled Scalar = compile(false, Source.c_str()), Vector = CompileScalVec(Source);
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    for (const std::string &Name : Tables)
      EXPECT_TRUE(is_contained(Vector.MaskedMains, Name)) << Name << ", ScalVec, masked main";
    expectTableKernelsAgree(Scalar, Vector, Tables, 8, 5, 8 + 5, ", ScalVec, masked main");
  }
  for (auto [VF, UF] : {std::pair{4u, 1u}, {8u, 1u}, {8u, 2u}})
    for (bool FollowScalVec : {false, true}) {
      // The private's rows, with the scalar remainder after the vector
      // loop; at 8 lanes unrolled twice a vector remainder of 4 lanes with
      // rows of its own between them, whose per-lane addresses take its 4
      // lanes. Both generators.
      const std::string At = std::string(FollowScalVec ? ", ScalVec" : ", plain generator") +
                             ", structure of arrays at VF " + std::to_string(VF) + ", UF " +
                             std::to_string(UF);
      const std::string Source = substituteKeys(SOARowsKernel, {{"@VF@", std::to_string(VF)}});
      Compiled Scalar = compile(false, Source.c_str());
      Compiled Vector = [&] {
        vpo_test::OptionOverride<unsigned, true> ForcedUF("vplan-force-uf", UF);
        BoolOptionOverride Masked("vplan-enable-masked-variant", false);
        EXPECT_TRUE(ForcedUF.found() && Masked.found());
        return FollowScalVec ? CompileScalVec(Source) : compile(true, Source.c_str());
      }();
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error << At;
      EXPECT_TRUE(is_contained(Vector.Merged, "soa_rows")) << At;
      const char *const Names[] = {"soa_rows"};
      expectElementKernelsAgree(Scalar, Vector, Names, int32_t(3 * VF * UF + VF + 3), VF + 1,
                                VF * 11 + UF, At);
    }
}
/// Lane loops of VF lanes (@VF@ in the text) over values of vector type (OpenCL's float4,
/// int2, int4, double2, float3, uchar4 per lane), element base + lane:
/// unit-stride accesses, masked and unmasked, one reversed under a lane
/// condition, a gather at lane-varying indexes and a scatter under a lane
/// condition, loads and stores at one address for all lanes (unmasked and
/// masked), a volatile read under a lane condition, float3 elements 16
/// bytes apart, a private vector and a private array of vectors read at a
/// lane-varying index, and vectors of booleans (packed as bits in memory).
/// The scatter writes 512 elements past the others; the uniform addresses
/// and the reversed ones count from n.
const char *const VectorTypedKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @vt_unit(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %g
  %va = load <4 x float>, ptr %pa, align 16
  %pb = getelementptr inbounds <4 x float>, ptr %b, i64 %g
  %vb = load <4 x float>, ptr %pb, align 4
  %sb = shufflevector <4 x float> %vb, <4 x float> poison, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
  %m = fmul <4 x float> %va, splat (float 2.0)
  %s = fadd <4 x float> %m, %sb
  %po = getelementptr inbounds <4 x float>, ptr %out, i64 %g
  store <4 x float> %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_masked(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %c0 = icmp sgt i32 %x, 0
  br i1 %c0, label %then, label %join
then:
  %pa = getelementptr inbounds <2 x i32>, ptr %a, i64 %g
  %va = load <2 x i32>, ptr %pa, align 8
  %ins = insertelement <2 x i32> poison, i32 %x, i64 0
  %sx = shufflevector <2 x i32> %ins, <2 x i32> poison, <2 x i32> zeroinitializer
  %w = xor <2 x i32> %va, %sx
  %po = getelementptr inbounds <2 x i32>, ptr %out, i64 %g
  store <2 x i32> %w, ptr %po, align 8
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_reversed(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  %ne = sext i32 %n to i64
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %r = sub i64 %ne, %g
  %pa = getelementptr inbounds <4 x i32>, ptr %a, i64 %r
  %va = load <4 x i32>, ptr %pa, align 16
  %x = extractelement <4 x i32> %va, i64 1
  %odd = and i32 %x, 1
  %c0 = icmp ne i32 %odd, 0
  br i1 %c0, label %then, label %join
then:
  %pb = getelementptr inbounds <4 x i32>, ptr %b, i64 %r
  %vb = load <4 x i32>, ptr %pb, align 16
  %w = sub <4 x i32> %va, %vb
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %r
  store <4 x i32> %w, ptr %po, align 16
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_gather_scatter(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %k = and i32 %x, 63
  %ke = zext i32 %k to i64
  %pa = getelementptr inbounds <2 x double>, ptr %a, i64 %ke
  %va = load <2 x double>, ptr %pa, align 16
  %st = getelementptr inbounds <2 x double>, ptr %out, i64 %g
  store <2 x double> %va, ptr %st, align 16
  %c0 = icmp sgt i32 %x, 0
  br i1 %c0, label %then, label %join
then:
  %x5 = xor i64 %g, 5
  %s = add i64 %x5, 512
  %po = getelementptr inbounds <2 x double>, ptr %out, i64 %s
  %sw = shufflevector <2 x double> %va, <2 x double> poison, <2 x i32> <i32 1, i32 0>
  store <2 x double> %sw, ptr %po, align 8
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_uniform(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ne = sext i32 %n to i64
  %pu = getelementptr inbounds <4 x float>, ptr %a, i64 %ne
  %last = getelementptr inbounds <4 x float>, ptr %out, i64 %ne
  %ne1 = add i64 %ne, 1
  %some = getelementptr inbounds <4 x float>, ptr %out, i64 %ne1
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %u = load <4 x float>, ptr %pu, align 16
  %pb = getelementptr inbounds <4 x float>, ptr %b, i64 %g
  %vb = load <4 x float>, ptr %pb, align 16
  %w = fadd <4 x float> %u, %vb
  %po = getelementptr inbounds <4 x float>, ptr %out, i64 %g
  store <4 x float> %w, ptr %po, align 16
  store <4 x float> %w, ptr %last, align 16
  %e = extractelement <4 x float> %vb, i64 2
  %c0 = fcmp ogt float %e, 0.0
  br i1 %c0, label %then, label %join
then:
  %pu1 = getelementptr inbounds <4 x float>, ptr %a, i64 %ne1
  %ul = load <4 x float>, ptr %pu1, align 16
  %m = fmul <4 x float> %ul, %vb
  store <4 x float> %m, ptr %some, align 16
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_volatile(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %c0 = icmp sgt i32 %x, 0
  br i1 %c0, label %then, label %join
then:
  %pa = getelementptr inbounds <4 x i32>, ptr %a, i64 %g
  %va = load volatile <4 x i32>, ptr %pa, align 16
  br label %join
join:
  %r = phi <4 x i32> [ %va, %then ], [ <i32 7, i32 8, i32 9, i32 10>, %loop ]
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %g
  store volatile <4 x i32> %r, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_vec3(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <3 x float>, ptr %a, i64 %g
  %va = load <3 x float>, ptr %pa, align 16
  %s = shufflevector <3 x float> %va, <3 x float> poison, <3 x i32> <i32 2, i32 0, i32 1>
  %w = fsub <3 x float> %va, %s
  %po = getelementptr inbounds <3 x float>, ptr %out, i64 %g
  store <3 x float> %w, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_bytes(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x i8>, ptr %a, i64 %g
  %va = load <4 x i8>, ptr %pa, align 1
  %pb = getelementptr inbounds <4 x i8>, ptr %b, i64 %g
  %vb = load <4 x i8>, ptr %pb, align 1
  %s = shufflevector <4 x i8> %va, <4 x i8> %vb, <4 x i32> <i32 2, i32 5, i32 0, i32 7>
  %w = add <4 x i8> %s, %vb
  %po = getelementptr inbounds <4 x i8>, ptr %out, i64 %g
  store <4 x i8> %w, ptr %po, align 1
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_private(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %p = alloca <4 x float>, align 16
  %arr = alloca [4 x <4 x i32>], align 16
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %p, <4 x float> zeroinitializer, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %arr, <4 x i32> zeroinitializer, i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %g
  %va = load <4 x float>, ptr %pa, align 16
  store <4 x float> %va, ptr %p, align 16
  %pb = getelementptr inbounds <4 x i32>, ptr %b, i64 %g
  %vb = load <4 x i32>, ptr %pb, align 16
  store <4 x i32> %vb, ptr %arr, align 16
  %e1 = getelementptr inbounds [4 x <4 x i32>], ptr %arr, i64 0, i64 1
  %v1 = shl <4 x i32> %vb, splat (i32 3)
  store <4 x i32> %v1, ptr %e1, align 16
  %e2 = getelementptr inbounds [4 x <4 x i32>], ptr %arr, i64 0, i64 2
  %v2 = xor <4 x i32> %vb, <i32 1, i32 2, i32 3, i32 4>
  store <4 x i32> %v2, ptr %e2, align 16
  %e3 = getelementptr inbounds [4 x <4 x i32>], ptr %arr, i64 0, i64 3
  store <4 x i32> splat (i32 -1), ptr %e3, align 16
  %x = extractelement <4 x i32> %vb, i64 0
  %k = and i32 %x, 3
  %ke = zext i32 %k to i64
  %pk = getelementptr inbounds [4 x <4 x i32>], ptr %arr, i64 0, i64 %ke
  %vk = load <4 x i32>, ptr %pk, align 16
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %g
  store <4 x i32> %vk, ptr %po, align 16
  %c0 = icmp sgt i32 %x, 0
  br i1 %c0, label %then, label %join
then:
  %d = fadd <4 x float> %va, splat (float 1.5)
  store <4 x float> %d, ptr %p, align 16
  br label %join
join:
  %vp = load <4 x float>, ptr %p, align 16
  %vpi = bitcast <4 x float> %vp to <4 x i32>
  %vs = add <4 x i32> %vpi, %vk
  %ps = getelementptr inbounds <4 x i32>, ptr %b, i64 %g
  store <4 x i32> %vs, ptr %ps, align 16
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_bools(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x i1>, ptr %a, i64 %g
  %va = load <4 x i1>, ptr %pa, align 1
  %w = xor <4 x i1> %va, <i1 true, i1 false, i1 true, i1 false>
  %po = getelementptr inbounds <4 x i1>, ptr %out, i64 %g
  store <4 x i1> %w, ptr %po, align 1
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @vt_packed3(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %g3 = mul nuw i64 %g, 3
  %pa = getelementptr inbounds i16, ptr %a, i64 %g3
  %va = load <3 x i16>, ptr %pa, align 2
  %pd = getelementptr inbounds double, ptr %b, i64 %g3
  %vd = load <3 x double>, ptr %pd, align 8
  %x = extractelement <3 x i16> %va, i64 1
  %c0 = icmp slt i16 %x, 0
  br i1 %c0, label %then, label %join
then:
  %s = shufflevector <3 x i16> %va, <3 x i16> poison, <3 x i32> <i32 2, i32 0, i32 1>
  %w = sub <3 x i16> %va, %s
  %po = getelementptr inbounds i16, ptr %out, i64 %g3
  store <3 x i16> %w, ptr %po, align 2
  %d = fmul <3 x double> %vd, splat (double 0.5)
  %pe = getelementptr inbounds double, ptr %out, i64 %g3
  %pf = getelementptr inbounds i8, ptr %pe, i64 8192
  store <3 x double> %d, ptr %pf, align 8
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_mixed(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %g
  %va = load <4 x float>, ptr %pa, align 16
  %po = getelementptr inbounds <4 x float>, ptr %out, i64 %g
  store <4 x float> %va, ptr %po, align 16
  %g4 = shl nuw i64 %g, 2
  %g41 = or disjoint i64 %g4, 1
  %p1 = getelementptr inbounds float, ptr %out, i64 %g41
  %e1 = load float, ptr %p1, align 4
  %g43 = or disjoint i64 %g4, 3
  %p3 = getelementptr inbounds float, ptr %out, i64 %g43
  store float %e1, ptr %p3, align 4
  %g2 = shl nuw i64 %g, 1
  %g21 = or disjoint i64 %g2, 1
  %ph = getelementptr inbounds <2 x float>, ptr %out, i64 %g21
  %vh = load <2 x float>, ptr %ph, align 8
  %c0 = fcmp ogt float %e1, 0.0
  br i1 %c0, label %then, label %join
then:
  %vh2 = fadd <2 x float> %vh, splat (float 1.0)
  %pl = getelementptr inbounds <2 x float>, ptr %out, i64 %g2
  store <2 x float> %vh2, ptr %pl, align 8
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_wide(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %c0 = icmp sgt i32 %x, 0
  br i1 %c0, label %then, label %join
then:
  %pa = getelementptr inbounds <16 x i32>, ptr %a, i64 %g
  %va = load <16 x i32>, ptr %pa, align 16
  %po = getelementptr inbounds <16 x i32>, ptr %out, i64 %g
  %w = add <16 x i32> %va, splat (i32 3)
  store <16 x i32> %w, ptr %po, align 16
  %p1 = getelementptr inbounds <1 x i64>, ptr %b, i64 %g
  %v1 = load <1 x i64>, ptr %p1, align 8
  %q1 = getelementptr inbounds i8, ptr %po, i64 4096
  %r1 = getelementptr inbounds <1 x i64>, ptr %q1, i64 %g
  store <1 x i64> %v1, ptr %r1, align 8
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vt_private3(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %p = alloca <3 x float>, align 16
  %q = alloca float, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 @VF@), "QUAL.OMP.PRIVATE:TYPED"(ptr %p, <3 x float> zeroinitializer, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %q, float 0.0, i32 1) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %g
  %va = load <4 x float>, ptr %pa, align 16
  store <4 x float> %va, ptr %p, align 16
  %e0 = extractelement <4 x float> %va, i64 0
  store float %e0, ptr %q, align 4
  %c0 = fcmp ogt float %e0, 0.0
  br i1 %c0, label %then, label %join
then:
  %v3 = load <3 x float>, ptr %p, align 16
  %d = fadd <3 x float> %v3, splat (float 1.5)
  store <3 x float> %d, ptr %p, align 16
  br label %join
join:
  %vp = load <4 x float>, ptr %p, align 16
  %vq = load <4 x i8>, ptr %q, align 4
  %vpi = bitcast <4 x float> %vp to <4 x i32>
  %vqi = zext <4 x i8> %vq to <4 x i32>
  %vs = add <4 x i32> %vpi, %vqi
  %vs3 = shufflevector <4 x i32> %vs, <4 x i32> poison, <3 x i32> <i32 0, i32 1, i32 2>
  %po = getelementptr inbounds <3 x i32>, ptr %out, i64 %g
  store <3 x i32> %vs3, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, @VF@
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)IR";

// Values of vector type in memory, left scalar and vectorised at 4, 8 and
// 16 lanes, from every base 0 to 2 VF + 1: the two must write the same
// words, the ones around what a loop writes included. Every loop but the
// booleans' must have become vector code.
TEST_F(CodeGenLLVMJit, VectorTypedAccessesComputeWhatTheScalarOnesDo) {
  const char *const Names[] = {"vt_unit",    "vt_masked", "vt_reversed", "vt_gather_scatter",
                               "vt_uniform", "vt_volatile", "vt_vec3",   "vt_bytes",
                               "vt_private", "vt_bools",  "vt_packed3",  "vt_mixed",
                               "vt_wide",    "vt_private3"};
  for (unsigned VF : {4u, 8u, 16u}) {
    std::string Source = VectorTypedKernels;
    for (size_t At; (At = Source.find("@VF@")) != std::string::npos;)
      Source.replace(At, 4, std::to_string(VF));
    Compiled Scalar = compile(false, Source.c_str()), Vector = compile(true, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    // Sixteen bytes per element; the scatter's elements 512 on.
    constexpr size_t Words = 1024 * 4;
    std::mt19937 Random(20261231u + VF);
    // Words whose exponent's top bit is clear: finite as floats, and as
    // the high half of a double.
    std::vector<uint32_t> A(Words), B(Words);
    for (size_t K = 0; K < Words; ++K) {
      A[K] = uint32_t(Random()) & 0xbfffffffu;
      B[K] = uint32_t(Random()) & 0xbfffffffu;
    }
    const int64_t MaxBase = 2 * VF + 1;
    const int32_t N = int32_t(4 * VF);
    for (const char *Name : Names) {
      const std::string At = std::string(Name) + " at VF " + std::to_string(VF);
      const bool Bools = std::string(Name) == "vt_bools";
      EXPECT_EQ(Bools, is_contained(Vector.SourceLoops, Name))
          << At << (Bools ? " was vectorised" : " stayed scalar");
      KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
      ASSERT_TRUE(S && V) << At;
      std::vector<uint32_t> OutS(Words, 0x7f7f7f7fu), OutV(OutS), BS(B), BV(B);
      for (int64_t Base = 0; Base <= MaxBase; ++Base) {
        S(A.data(), BS.data(), OutS.data(), N, Base);
        V(A.data(), BV.data(), OutV.data(), N, Base);
        ASSERT_TRUE(OutS == OutV) << At << ", base " << Base;
        ASSERT_TRUE(BS == BV) << At << ", base " << Base;
      }
    }
  }
}


/// out[n - 1 - i] = a[i] with a 32-bit i = (int)base + lane, as a kernel's
/// clone holds it: "rev_not" in InstCombine's form n + ~i, "rev_nsw" as an
/// nsw subtraction, both sign-extended; "rev_uint" zero-extends the
/// unsigned index.
const char *const ReversedIndexKernels = R"IR(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @rev_not(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %g0 = trunc i64 %base to i32
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %g = add i32 %g0, %i
  %ge = sext i32 %g to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ge
  %va = load i32, ptr %pa, align 4
  %not = xor i32 %g, -1
  %r = add i32 %n, %not
  %re = sext i32 %r to i64
  %po = getelementptr inbounds i32, ptr %out, i64 %re
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @rev_nsw(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %g0 = trunc i64 %base to i32
  %n1 = add nsw i32 %n, -1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %g = add nsw i32 %g0, %i
  %ge = sext i32 %g to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ge
  %va = load i32, ptr %pa, align 4
  %r = sub nsw i32 %n1, %g
  %re = sext i32 %r to i64
  %po = getelementptr inbounds i32, ptr %out, i64 %re
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @rev_uint(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %g0 = trunc i64 %base to i32
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %g = add i32 %g0, %i
  %ge = zext i32 %g to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ge
  %va = load i32, ptr %pa, align 4
  %not = xor i32 %g, -1
  %r = add i32 %n, %not
  %re = zext i32 %r to i64
  %po = getelementptr inbounds i32, ptr %out, i64 %re
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)IR";

// A reversed store through a 32-bit index is one reversed wide store when
// the index is sign-extended and cannot wrap between lanes (an nsw
// subtraction from an nsw sum), and a scatter when it may (a complement
// added without a flag) or is zero-extended; either way it writes what the scalar
// loop writes, for counts near both ends of the 32-bit range, whose
// indices reach 2^31 elements past the output pointer.
TEST_F(CodeGenLLVMJit, ReversedStoresThroughA32BitIndexComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the kernels are written for 256-bit registers";
  for (bool Guard : {false, true}) {
    SCOPED_TRACE(Guard ? "overflow guard on" : "overflow ignored");
    vpo_test::OptionOverride<bool> Overflow("vplan-da-ignore-integer-overflow", !Guard);
    ASSERT_TRUE(Overflow.found());
    StringMap<unsigned> Scatters, WideStores;
    const char *Pipeline = "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)";
    vpo_test::HostJitModule Vector = vpo_test::compileForHost(
        ReversedIndexKernels, Pipeline, {}, [&](const Module &M) {
          for (const Function &F : M)
            for (const Instruction &I : instructions(F)) {
              if (auto *Call = dyn_cast<CallInst>(&I); Call && Call->getCalledFunction() &&
                  Call->getCalledFunction()->getName().starts_with("llvm.masked.scatter"))
                ++Scatters[F.getName()];
              if (auto *St = dyn_cast<StoreInst>(&I);
                  St && St->getValueOperand()->getType()->isVectorTy())
                ++WideStores[F.getName()];
            }
        });
    vpo_test::HostJitModule Scalar = vpo_test::compileForHost(
        ReversedIndexKernels, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    // With the guard on, the 32-bit adds may wrap (the nsw one feeds a
    // subtraction, not only extensions): no wide store, the results alone
    // are compared. A zero extension never keeps the stride, and neither
    // does the sign extension of n + ~g over g's flagless sum, which wraps
    // between two lanes where g or n + ~g passes 2^31: it scatters.
    if (!Guard) {
      EXPECT_TRUE(is_contained(Vector.Vectorised, "rev_nsw")) << "rev_nsw stayed scalar";
      EXPECT_EQ(0u, Scatters.lookup("rev_nsw"));
      EXPECT_EQ(1u, WideStores.lookup("rev_nsw"));
      EXPECT_TRUE(is_contained(Vector.Vectorised, "rev_not")) << "rev_not stayed scalar";
      EXPECT_EQ(1u, Scatters.lookup("rev_not"));
      EXPECT_EQ(0u, WideStores.lookup("rev_not"));
    } else
      for (const char *Name : {"rev_not", "rev_nsw"})
        EXPECT_EQ(0u, WideStores.lookup(Name)) << Name;
    EXPECT_EQ(0u, WideStores.lookup("rev_uint"));

    constexpr int64_t Offset = 300;
    std::mt19937 Random(81u);
    std::vector<uint32_t> A(Offset + 64);
    for (uint32_t &W : A)
      W = Random();
    const int32_t Counts[] = {Offset, 1000, std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::max() - 7,
                              std::numeric_limits<int32_t>::min() + Offset, -1};
    for (const char *Name : {"rev_not", "rev_nsw", "rev_uint"}) {
      KernelFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
      ASSERT_TRUE(S && V) << Name;
      const bool Unsigned = std::string(Name) == "rev_uint";
      for (int32_t N : Counts) {
        // Lane g writes element n - 1 - g: the pointer is placed so that
        // it lands at Offset - g of the buffer, for g from 0 to Offset - 8.
        if (!Unsigned && N == -1)
          continue;
        const int64_t Last = Unsigned ? int64_t(uint32_t(N) - 1u) : int64_t(N) - 1;
        for (int64_t Base = 0; Base + 8 <= Offset; Base += 3) {
          std::vector<uint32_t> OutS(Offset + 64, 0x7f7f7f7fu), OutV(OutS);
          auto At = [&](std::vector<uint32_t> &Out) {
            return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(Out.data()) +
                                            uintptr_t((Offset - Last) * 4));
          };
          S(A.data(), nullptr, At(OutS), N, Base);
          V(A.data(), nullptr, At(OutV), N, Base);
          EXPECT_TRUE(OutS == OutV) << Name << ", n " << N << ", base " << Base;
        }
      }
    }
  }
}

/// One SIMD loop counted from 0 by a unit step up to a bound, of the
/// shapes a latch takes: the bound inclusive or exclusive, on either side
/// of the compare, the branch going on or leaving on true, the counter
/// narrower or wider than the count it is compared with. `Bound` defines
/// %bound from %n (i32) or %n64 (i64) before the region; `Guard`, when
/// given, defines %any, which enters the loop; `Cmp` defines %c from
/// %i.next and %bound.
/// Runs `Run` in a child process and gives its answer, or nothing when the
/// child has not ended after `Seconds` (it is then killed) or died. The
/// failures the child reports print as it finds them.
template <typename Fn> std::optional<bool> endsWithin(unsigned Seconds, Fn &&Run) {
  // Output buffered before the fork would print twice.
  fflush(nullptr);
  const pid_t Child = fork();
  if (Child < 0)
    return std::nullopt;
  if (Child == 0) {
    const bool Done = Run();
    fflush(nullptr);
    _exit(Done ? 0 : 1);
  }
  for (unsigned Waited = 0; Waited < Seconds * 1000; ++Waited) {
    int Status = 0;
    if (waitpid(Child, &Status, WNOHANG) == Child)
      return WIFEXITED(Status) ? std::optional<bool>(WEXITSTATUS(Status) == 0) : std::nullopt;
    usleep(1000);
  }
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
  return std::nullopt;
}

struct BoundShape {
  const char *Name;
  const char *IVTy;
  const char *Bound;
  const char *Guard;
  const char *Cmp;
  bool ExitFirst;
  /// Whether the counter's value after the loop is stored to b[0].
  bool ReadsFinal;
  /// Whether the counter's increment wraps in no signed (else no
  /// unsigned) sense.
  bool Signed;
  /// Whether the buffers are indexed by a 64-bit counter of their own,
  /// which the code after the vector loop resumes from its count.
  bool OwnIndex = false;
  /// Whether the loop carries a pragma's average count of 2, below the
  /// factor, which makes the planner choose a masked main loop for counts
  /// known only at run time.
  bool FewOnAverage = false;
};

const BoundShape BoundShapes[] = {
    // `for (i = 0; i <= n; ++i)` with a bound that may be the largest
    // value: the latch stays inclusive.
    {"incl_ule", "i32", "%bound = add i32 %n, 0", nullptr, "icmp ule i32 %i.next, %bound",
     false, false, false},
    {"incl_uge_left", "i32", "%bound = add i32 %n, 0", nullptr,
     "icmp uge i32 %bound, %i.next", false, false, false},
    {"incl_ugt_exit", "i32", "%bound = add i32 %n, 0", nullptr,
     "icmp ugt i32 %i.next, %bound", true, false, false},
    {"incl_ult_left_exit", "i32", "%bound = add i32 %n, 0", nullptr,
     "icmp ult i32 %bound, %i.next", true, false, false},
    {"incl_sle", "i32", "%bound = add i32 %n, 0", nullptr, "icmp sle i32 %i.next, %bound",
     false, false, true},
    {"incl_final", "i32", "%bound = add i32 %n, 0", nullptr, "icmp ule i32 %i.next, %bound",
     false, true, false},
    {"incl_exit_final", "i32", "%bound = add i32 %n, 0", nullptr,
     "icmp ugt i32 %i.next, %bound", true, true, false},
    // Inclusive bounds of a narrower count extended, which the driver
    // makes exclusive: the extension cannot be the compare's largest
    // value. Signed compares of sign-extended counts, in every latch
    // order, and unsigned compares of zero-extended ones.
    {"incl_sext16", "i32", "%n16 = trunc i32 %n to i16\n  %bound = sext i16 %n16 to i32",
     nullptr, "icmp sle i32 %i.next, %bound", false, false, true},
    {"incl_sext16_exit", "i32", "%n16 = trunc i32 %n to i16\n  %bound = sext i16 %n16 to i32",
     nullptr, "icmp sgt i32 %i.next, %bound", true, true, true},
    {"incl_sext16_left_exit", "i32",
     "%n16 = trunc i32 %n to i16\n  %bound = sext i16 %n16 to i32", nullptr,
     "icmp slt i32 %bound, %i.next", true, true, true},
    {"incl_sext8", "i32", "%n8 = trunc i32 %n to i8\n  %bound = sext i8 %n8 to i32", nullptr,
     "icmp sle i32 %i.next, %bound", false, true, true},
    {"incl_i64_sext", "i64", "%bound = sext i32 %n to i64", nullptr,
     "icmp sle i64 %i.next, %bound", false, true, true},
    {"incl_zext16", "i32", "%n16 = trunc i32 %n to i16\n  %bound = zext i16 %n16 to i32",
     nullptr, "icmp ule i32 %i.next, %bound", false, true, false},
    {"incl_i64_zext", "i64", "%bound = zext i32 %n to i64", nullptr,
     "icmp ule i64 %i.next, %bound", false, false, false},
    {"incl_i64_zext_exit", "i64", "%bound = zext i32 %n to i64", nullptr,
     "icmp ult i64 %bound, %i.next", true, true, false},
    // Bounds that may be the largest value stay inclusive: a sign-extended
    // count compared unsigned, counts of the counter's own width.
    {"incl_ule_sext16", "i32", "%n16 = trunc i32 %n to i16\n  %bound = sext i16 %n16 to i32",
     nullptr, "icmp ule i32 %i.next, %bound", false, true, false},
    {"incl_i64_any", "i64", "%bound = add i64 %n64, 0", nullptr,
     "icmp ule i64 %i.next, %bound", false, true, false},
    {"incl_i8", "i8", "%bound = trunc i32 %n to i8", nullptr, "icmp ule i8 %i.next, %bound",
     false, true, false},
    // Exclusive bounds, `i < n` and `i != n`, either latch order.
    {"excl_ult", "i32", "%bound = add i32 %n, 0", "icmp ne i32 %n, 0",
     "icmp ult i32 %i.next, %bound", false, false, false},
    // A signed bound without a guard: a bound below 1 still runs once.
    {"excl_slt_unguarded", "i32", "%bound = add i32 %n, 0", nullptr,
     "icmp slt i32 %i.next, %bound", false, true, true},
    {"excl_ne", "i32", "%bound = add i32 %n, 0", "icmp ne i32 %n, 0",
     "icmp ne i32 %i.next, %bound", false, true, false},
    {"excl_eq_exit", "i32", "%bound = add i32 %n, 0", "icmp ne i32 %n, 0",
     "icmp eq i32 %i.next, %bound", true, true, false},
    {"excl_uge_exit", "i32", "%bound = add i32 %n, 0", "icmp ne i32 %n, 0",
     "icmp uge i32 %i.next, %bound", true, false, false},
    {"excl_sle_left_exit", "i32", "%bound = add i32 %n, 0", "icmp sgt i32 %n, 0",
     "icmp sle i32 %bound, %i.next", true, true, true},
    {"excl_i64_zext", "i64", "%bound = zext i32 %n to i64", "icmp ne i32 %n, 0",
     "icmp ult i64 %i.next, %bound", false, false, false},
    {"excl_i64_uge_exit", "i64", "%bound = zext i32 %n to i64", "icmp ne i32 %n, 0",
     "icmp uge i64 %i.next, %bound", true, true, false},
    {"excl_i64_ule_left_exit", "i64", "%bound = zext i32 %n to i64", "icmp ne i32 %n, 0",
     "icmp ule i64 %bound, %i.next", true, false, false},
    {"excl_i16_trunc", "i16", "%bound = trunc i32 %n to i16", "icmp ne i16 %bound, 0",
     "icmp ult i16 %i.next, %bound", false, true, false},
    // Loops entered unguarded, `do { ... } while (++i < n)`: a bound of 0
    // runs one iteration, which a masked loop runs too. Narrow counters
    // whose count passes the type's signed reach (8-bit counts above 127,
    // the 16-bit 38632 of a constant bound) keep their scalar iterations
    // behind a peel as without one.
    {"once_ult", "i64", "%bound = add i64 %n64, 0", nullptr, "icmp ult i64 %i.next, %bound",
     false, true, false},
    {"once_uge_exit", "i64", "%bound = add i64 %n64, 0", nullptr,
     "icmp uge i64 %i.next, %bound", true, true, false},
    {"once_i8_ult", "i8", "%bound = trunc i32 %n to i8", nullptr, "icmp ult i8 %i.next, %bound",
     false, true, false},
    {"once_const0_sle_left_exit", "i8", "%bound = add i32 %n, 0", nullptr,
     "icmp sle i8 0, %i.next", true, true, true},
    {"reach_i8_ult", "i8", "%bound = trunc i32 %n to i8", "icmp ne i8 %bound, 0",
     "icmp ult i8 %i.next, %bound", false, true, false, true},
    {"reach_i8_unguarded", "i8", "%bound = trunc i32 %n to i8", nullptr,
     "icmp ult i8 %i.next, %bound", false, false, false, true},
    {"reach_i16_ne_const", "i16", "%bound = add i32 %n, 0", nullptr,
     "icmp ne i16 -26904, %i.next", false, true, false, true},
    // A pragma's average count below the factor chooses a masked main
    // loop for counts known only at run time, which runs every count the
    // counter may hold: an 8- or 16-bit counter would wrap on its last
    // step near the type's largest value (counts 250 to 255 at 8 lanes)
    // and leaves the loop scalar; a 64-bit one runs the masked loop to any
    // count.
    {"avg_i8_ult", "i8", "%bound = trunc i32 %n to i8", "icmp ne i8 %bound, 0",
     "icmp ult i8 %i.next, %bound", false, true, false, false, true},
    {"avg_i16_own", "i16", "%bound = trunc i32 %n to i16", "icmp ne i16 %bound, 0",
     "icmp ult i16 %i.next, %bound", false, true, false, true, true},
    {"avg_i64_ult", "i64", "%bound = add i64 %n64, 0", "icmp sgt i64 %n64, 0",
     "icmp ult i64 %i.next, %bound", false, true, false, false, true},
    // Entered unguarded, `do { ... } while (++i < n)`: the masked main
    // loop runs one lane for a bound of 0.
    {"avg_once_i64_ult", "i64", "%bound = add i64 %n64, 0", nullptr,
     "icmp ult i64 %i.next, %bound", false, true, false, false, true},
    // The count wider than the counter: the compare reads the extended
    // increment, which is no normalised induction.
    {"wide_bound", "i32", "%bound = add i64 %n64, 0", "icmp ne i64 %n64, 0",
     "%w = zext i32 %i.next to i64\n  %c = icmp ult i64 %w, %bound", false, true, false},
};

/// The kernel of `S` at `VF`, with the vector-length and vector-remainder
/// pragmas in place of the SIMD length when `RemainderPragmas`.
std::string boundShapeKernel(const BoundShape &S, unsigned VF, bool RemainderPragmas) {
  const std::string T = S.IVTy;
  const bool Wide = T == "i64";
  std::string K = "define void @" + std::string(S.Name) +
                  "(ptr %a, ptr %b, ptr %out, i32 %n, i64 %n64) {\nentry:\n  " + S.Bound + "\n";
  K += "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"()";
  if (!RemainderPragmas)
    K += ", \"QUAL.OMP.SIMDLEN\"(i32 " + std::to_string(VF) + ")";
  K += " ]\n";
  if (S.Guard)
    K += "  %any = " + std::string(S.Guard) + "\n  br i1 %any, label %ph, label %exit\n";
  else
    K += "  br label %ph\n";
  K += "ph:\n  br label %loop\nloop:\n  %i = phi " + T + " [ 0, %ph ], [ %i.next, %loop ]\n";
  const std::string Index = S.OwnIndex ? "%k" : Wide ? "%i" : "%ie";
  if (S.OwnIndex)
    K += "  %k = phi i64 [ 0, %ph ], [ %k.next, %loop ]\n";
  else if (!Wide)
    K += "  %ie = zext " + T + " %i to i64\n";
  K += std::string("  %iv = ") + (Wide ? "trunc " : T == "i32" ? "add " : "zext ") + T +
       " %i" + (T == "i32" ? ", 0" : " to i32") + "\n";
  K += "  %pa = getelementptr inbounds i32, ptr %a, i64 " + Index + "\n";
  K += "  %va = load i32, ptr %pa, align 4\n  %r = mul i32 %va, 3\n  %s = add i32 %r, %iv\n";
  K += "  %po = getelementptr inbounds i32, ptr %out, i64 " + Index + "\n";
  K += "  store i32 %s, ptr %po, align 4\n";
  if (S.OwnIndex)
    K += "  %k.next = add nuw nsw i64 %k, 1\n";
  K += "  %i.next = add " + std::string(S.Signed ? "nsw " : "nuw ") + T + " %i, 1\n";
  const std::string Cmp = S.Cmp;
  K += Cmp.find("%c = ") != std::string::npos ? "  " + Cmp + "\n" : "  %c = " + Cmp + "\n";
  const std::string Md = RemainderPragmas ? (S.FewOnAverage ? ", !llvm.loop !93" : ", !llvm.loop !90")
                         : S.FewOnAverage   ? ", !llvm.loop !95"
                                            : "";
  K += S.ExitFirst ? "  br i1 %c, label %done, label %loop" + Md + "\n"
                   : "  br i1 %c, label %loop, label %done" + Md + "\n";
  K += "done:\n";
  if (S.ReadsFinal) {
    K += "  %last = phi " + T + " [ %i.next, %loop ]\n";
    K += std::string("  %l32 = ") + (Wide ? "trunc " : T == "i32" ? "add " : "zext ") + T +
         " %last" + (T == "i32" ? ", 0" : " to i32") + "\n";
    K += "  store i32 %l32, ptr %b, align 4\n";
  }
  K += "  br label %exit\nexit:\n";
  K += "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n";
  K += "  ret void\n}\n\n";
  return K;
}

std::string boundShapeKernels(unsigned VF, bool RemainderPragmas) {
  std::string Source = "declare token @llvm.directive.region.entry()\n"
                       "declare void @llvm.directive.region.exit(token)\n\n";
  for (const BoundShape &S : BoundShapes)
    Source += boundShapeKernel(S, VF, RemainderPragmas);
  if (RemainderPragmas)
    Source += "!90 = distinct !{!90, !91, !92}\n!91 = !{!\"llvm.loop.zemyx.vector.vectorlength\", "
              "i32 " +
              std::to_string(VF) + "}\n!92 = !{!\"llvm.loop.zemyx.vector.vecremainder\"}\n"
              "!93 = distinct !{!93, !91, !92, !94}\n";
  Source += "!94 = !{!\"llvm.loop.zemyx.loopcount_average\", i32 2}\n!95 = distinct !{!95, !94}\n";
  return Source;
}

/// The iterations `S` runs for the count `N`, or nothing for a count whose
/// loop never ends (an inclusive bound at the counter's largest value).
std::optional<uint64_t> boundShapeIterations(const BoundShape &S, int32_t N) {
  const std::string Name = S.Name, T = S.IVTy;
  const bool Inclusive = Name.starts_with("incl");
  if (Name == "once_ult" || Name == "once_uge_exit")
    return N < 0 ? std::nullopt : std::optional<uint64_t>(std::max<uint64_t>(uint64_t(N), 1));
  if (Name == "avg_once_i64_ult")
    return N < 0 ? std::nullopt : std::optional<uint64_t>(std::max<uint64_t>(uint64_t(N), 1));
  if (Name == "incl_i64_any")
    return N < 0 ? std::nullopt : std::optional<uint64_t>(uint64_t(N) + 1);
  // Signed inclusive bounds run once for a bound below 1.
  if (Name.starts_with("incl_sext") || Name == "incl_i64_sext") {
    const int64_t B = Name == "incl_sext8"    ? int64_t(int8_t(uint8_t(N)))
                      : Name == "incl_i64_sext" ? int64_t(N)
                                                : int64_t(int16_t(uint16_t(N)));
    return uint64_t(std::max<int64_t>(B, 0) + 1);
  }
  if (Name == "incl_zext16")
    return uint64_t(uint16_t(N)) + 1;
  if (Name == "incl_ule_sext16") {
    const uint32_t B = uint32_t(int32_t(int16_t(uint16_t(N))));
    return B == std::numeric_limits<uint32_t>::max() ? std::nullopt
                                                     : std::optional<uint64_t>(uint64_t(B) + 1);
  }
  if (Name == "wide_bound" || T == "i64")
    return N < 0 ? std::nullopt
                 : std::optional<uint64_t>(uint64_t(uint32_t(N)) + (Inclusive ? 1 : 0));
  const unsigned Bits = T == "i8" ? 8 : T == "i16" ? 16 : 32;
  const uint64_t Mask = Bits == 32 ? 0xffffffffu : (uint64_t(1) << Bits) - 1;
  if (Name == "excl_slt_unguarded")
    return uint64_t(std::max(N, 1));
  if (Name == "once_const0_sle_left_exit")
    return 1;
  if (Name == "reach_i16_ne_const")
    return 38632;
  if (Name.starts_with("once") || Name == "reach_i8_unguarded")
    return std::max<uint64_t>(uint64_t(uint32_t(N)) & Mask, 1);
  if (S.Signed)
    return Inclusive ? (N == std::numeric_limits<int32_t>::max()
                            ? std::nullopt
                            : std::optional<uint64_t>(uint64_t(std::max(N, 0)) + 1))
                     : std::optional<uint64_t>(uint64_t(std::max(N, 0)));
  const uint64_t B = uint64_t(uint32_t(N)) & Mask;
  if (Inclusive)
    return B == Mask ? std::nullopt : std::optional<uint64_t>(B + 1);
  return B;
}

// Loops counted by a normalised induction against bounds of every shape
// the latch takes (inclusive and exclusive, the bound on either side, the
// branch going on or leaving on true, counters of 8 to 64 bits against
// narrower and wider counts), vectorised at 4 and 8 lanes: as the planner
// chooses, unrolled twice, with a masked remainder forced, and behind a
// dynamic peel. Every count 0 to 3 VF + 1 and some large ones, from
// buffers 0 to 2 words past a 64-byte boundary: the words written, the
// words around them and the counter read after the loop must be those of
// the scalar loop. An inclusive loop that added or lost an iteration shows
// in the word past the end or in the counter's final value.
TEST_F(CodeGenLLVMJit, NormalisedLoopsOfEveryBoundShapeComputeWhatTheScalarOnesDo) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  enum Mode { Chosen, Unrolled, MaskedRemainder, Peeled };
  for (unsigned VF : {4u, 8u}) {
    std::vector<int32_t> Counts;
    for (int32_t N = 0; N <= int32_t(3 * VF + 1); ++N)
      Counts.push_back(N);
    for (int32_t N : {1000, 65543, -1, -100, 255, 256, 65535, 65536, 127, 128, -128, 32766,
                      32767, -32768, -32767})
      Counts.push_back(N);
    // Past the signed reach of 8- and 16-bit counters.
    for (int32_t N : {128, 129, 200, 254, 32767, 32768, 40000})
      Counts.push_back(N);
    for (Mode Kind : {Chosen, Unrolled, MaskedRemainder, Peeled}) {
      const std::string At =
          " at VF " + std::to_string(VF) +
          (Kind == Chosen     ? ""
           : Kind == Unrolled ? ", unrolled twice"
           : Kind == MaskedRemainder ? ", masked remainder"
                                     : ", dynamic peel");
      const std::string Source = boundShapeKernels(VF, Kind == MaskedRemainder);
      Compiled Scalar = compile(false, Source.c_str());
      ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
      Compiled Vector = [&] {
        if (Kind == Unrolled) {
          vpo_test::OptionOverride<unsigned, true> UF("vplan-force-uf", 2);
          EXPECT_TRUE(UF.found());
          return compile(true, Source.c_str());
        }
        if (Kind == MaskedRemainder) {
          MaskedRemaindersForced Forced(true);
          EXPECT_TRUE(Forced.found());
          return compile(true, Source.c_str());
        }
        if (Kind == Peeled) {
          BoolOptionOverrideT<true> Peeling("vplan-enable-peeling", true);
          BoolOptionOverride Dynamic("vplan-force-dyn-alignment", true);
          EXPECT_TRUE(Peeling.found() && Dynamic.found());
          return compile(true, Source.c_str());
        }
        return compile(true, Source.c_str());
      }();
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      // Exclusive bounds vectorise, and so do inclusive ones the driver
      // makes exclusive; an inclusive bound that may be the counter's
      // largest value leaves the loop scalar. Exit tests that leave on
      // true get masked remainders as the others do.
      for (const BoundShape &S : BoundShapes) {
        const std::string Name = S.Name;
        // Its constant count is past the counter's reach: whether any
        // vector code is left depends on the mode.
        if (Name == "reach_i16_ne_const")
          continue;
        // A masked main loop of a narrow counter is refused, whatever
        // else the mode makes of the loop.
        if (Name.starts_with("avg")) {
          EXPECT_EQ((Name == "avg_i64_ult" || Name == "avg_once_i64_ult") &&
                        (Kind == Chosen || Kind == Peeled),
                    is_contained(Vector.MaskedMains, Name))
              << Name << At;
          continue;
        }
        const bool Vectorises = !Name.starts_with("incl") || Name.starts_with("incl_i64_zext") ||
                                Name.starts_with("incl_sext") || Name == "incl_i64_sext" ||
                                Name == "incl_zext16";
        EXPECT_EQ(Vectorises, is_contained(Vector.Vectorised, Name)) << Name << At;
      }
      if (Kind == MaskedRemainder) {
        for (const char *Name :
             {"excl_i64_uge_exit", "excl_i64_ule_left_exit", "once_ult", "once_uge_exit"}) {
          EXPECT_TRUE(is_contained(Vector.MaskedRemainders, Name)) << Name << At;
        }
      }
      if (Kind == Peeled) {
        for (const char *Name : {"excl_i64_zext", "excl_i64_uge_exit", "excl_i64_ule_left_exit"}) {
          EXPECT_TRUE(is_contained(Vector.Peeled, Name)) << Name << At;
        }
        // 8-bit counters past their reach behind a peel.
        if (VF == 4) {
          for (const char *Name : {"once_i8_ult", "reach_i8_ult", "reach_i8_unguarded"}) {
            EXPECT_TRUE(is_contained(Vector.Peeled, Name)) << Name << At;
          }
        }
      }
      std::mt19937 Random(VF * 131 + Kind);
      // Every count of `S`: false when a word or the final counter differs.
      auto RunCounts = [&](const BoundShape &S, KernelFn *SF, KernelFn *VFn) {
        bool Same = true;
        for (int32_t N : Counts) {
          std::optional<uint64_t> Iterations = boundShapeIterations(S, N);
          // Counts the unsigned loops read as billions are left out.
          if (!Iterations || *Iterations > 70000)
            continue;
          const size_t Words = size_t(*Iterations) + 80;
          std::vector<uint32_t> A(Words);
          for (uint32_t &W : A)
            W = Random();
          for (size_t Offset = 0; Offset < 3; ++Offset) {
            alignas(64) uint32_t FinalS[16] = {0x7f7f7f7fu}, FinalV[16] = {0x7f7f7f7fu};
            std::vector<uint32_t> OutS(Words + 16, 0x7f7f7f7fu), OutV(OutS);
            // 64-byte aligned starts, then Offset words on.
            auto Aligned = [Offset](std::vector<uint32_t> &V) {
              uintptr_t P = reinterpret_cast<uintptr_t>(V.data());
              return reinterpret_cast<uint32_t *>(((P + 63) & ~uintptr_t(63)) + Offset * 4);
            };
            uint32_t *ToS = Aligned(OutS), *ToV = Aligned(OutV);
            SF(A.data(), FinalS, ToS, N, int64_t(N));
            VFn(A.data(), FinalV, ToV, N, int64_t(N));
            const bool Written = std::equal(ToS, ToS + Words, ToV);
            EXPECT_TRUE(Written) << S.Name << At << ", n " << N << ", offset " << Offset;
            EXPECT_EQ(FinalS[0], FinalV[0])
                << S.Name << " final" << At << ", n " << N << ", offset " << Offset;
            Same = Same && Written && FinalS[0] == FinalV[0];
          }
        }
        return Same;
      };
      for (const BoundShape &S : BoundShapes) {
        KernelFn *SF = lookup(Scalar, S.Name), *VFn = lookup(Vector, S.Name);
        ASSERT_TRUE(SF && VFn) << S.Name;
        // An 8- or 16-bit counter that wraps on its last step never leaves
        // its loop (a masked main loop near the type's largest count, a
        // vector loop behind a peel past its reach): such rows run in a
        // child that is stopped if it does not end.
        const std::string T = S.IVTy;
        if (T != "i8" && T != "i16") {
          RunCounts(S, SF, VFn);
          continue;
        }
        const std::optional<bool> Same = endsWithin(10, [&] { return RunCounts(S, SF, VFn); });
        EXPECT_TRUE(Same.has_value()) << S.Name << At << " does not end or dies";
        EXPECT_TRUE(Same.value_or(true))
            << S.Name << At << " differs from the scalar loop (the child's failures are above)";
      }
    }
  }
}

/// Narrow counters whose count reaches the sign bit: constant counts the
/// vector factor divides, which reach the vector loop with no test in
/// front of it, and counts known at run time, which pass the reach test.
/// `Iterations` is the constant count, or 0 for the bound's.
struct ReachShape {
  BoundShape Shape;
  uint64_t Iterations;
};

const ReachShape ReachShapes[] = {
    {{"sign_i8_const128", "i8", "%bound = add i32 %n, 0", nullptr, "icmp ugt i8 -128, %i.next",
      false, true, false},
     128},
    {{"sign_i8_const252", "i8", "%bound = add i32 %n, 0", nullptr, "icmp ult i8 %i.next, -4",
      false, true, false},
     252},
    {{"sign_i8_const127", "i8", "%bound = add i32 %n, 0", nullptr, "icmp ult i8 %i.next, 127",
      false, true, false},
     127},
    {{"sign_i16_const32768", "i16", "%bound = add i32 %n, 0", nullptr,
      "icmp uge i16 %i.next, -32768", true, true, false, true},
     32768},
    {{"sign_i8_runtime", "i8", "%bound = trunc i32 %n to i8", "icmp ne i8 %bound, 0",
      "icmp ult i8 %i.next, %bound", false, true, false, true},
     0},
};

// The vector counter of an 8- or 16-bit loop whose count reaches the sign
// bit wraps in the signed sense at its last step: a signed no-wrap flag on
// it lets the optimiser after the vectoriser drop the exit. The loops,
// vectorised at 4 and 8 lanes and optimised at O2 as the library does,
// write what the scalar loops write and stop.
TEST_F(CodeGenLLVMJit, NarrowCountersReachingTheirSignBitStopAfterOptimisation) {
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  for (unsigned VF : {4u, 8u}) {
    std::string Source = "declare token @llvm.directive.region.entry()\n"
                         "declare void @llvm.directive.region.exit(token)\n\n";
    for (const ReachShape &R : ReachShapes)
      Source += boundShapeKernel(R.Shape, VF, false);
    Compiled Scalar = compile(false, Source.c_str());
    ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
    Compiled Vector =
        compile(true, Source.c_str(), {},
                "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup),default<O2>");
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    std::mt19937 Random(VF);
    for (const ReachShape &R : ReachShapes) {
      KernelFn *SF = lookup(Scalar, R.Shape.Name), *VFn = lookup(Vector, R.Shape.Name);
      ASSERT_TRUE(SF && VFn) << R.Shape.Name;
      const std::vector<int32_t> Counts =
          R.Iterations ? std::vector<int32_t>{0} : std::vector<int32_t>{126, 127, 128, 129, 200, 255};
      for (int32_t N : Counts) {
        const size_t Words = (R.Iterations ? R.Iterations : uint64_t(N)) + 80;
        std::vector<uint32_t> A(Words), OutS(Words, 0x7f7f7f7fu), OutV(OutS);
        for (uint32_t &W : A)
          W = Random();
        uint32_t FinalS[1] = {0x7f7f7f7fu}, FinalV[1] = {0x7f7f7f7fu};
        SF(A.data(), FinalS, OutS.data(), N, int64_t(N));
        // A counter whose exit test reads poison loops for ever once
        // optimised: the vector loop runs in a child that is stopped if it
        // does not end.
        const std::optional<bool> Same = endsWithin(10, [&] {
          VFn(A.data(), FinalV, OutV.data(), N, int64_t(N));
          return OutS == OutV && FinalS[0] == FinalV[0];
        });
        ASSERT_TRUE(Same.has_value()) << R.Shape.Name << " does not end at VF " << VF << ", n " << N;
        EXPECT_TRUE(*Same) << R.Shape.Name << " at VF " << VF << ", n " << N;
      }
    }
  }
}

} // namespace
