; The reduction optimizer over merged loop chains. A main loop of VF 8
; followed by a vector remainder of VF 8 (set by the test pass) keeps the
; accumulator a vector across the merge: the main loop's final and the
; remainder's initialisation vanish, the merge phi carries the vector (the
; identity where the main loop is skipped), and one "red.final" with the
; start value reduces it where the scalar remainder needs a scalar.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-force-uf=2 -vplan-enable-partial-sums=false -vplan-planner-test-vec-remainder -vplan-enable-non-masked-vectorized-remainder=false -vplan-planner-test-reduction-opt -disable-output %s 2>&1 | FileCheck %s
; Off: the merged plan as the merger left it.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-force-uf=2 -vplan-enable-partial-sums=false -vplan-planner-test-vec-remainder -vplan-enable-non-masked-vectorized-remainder=false -vplan-planner-test-reduction-opt -vplan-enable-reduction-optimization=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF
; A main loop with only a scalar remainder: no chain continues, nothing
; changes.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-force-uf=1 -vplan-planner-test-reduction-opt -disable-output %s 2>&1 | FileCheck %s --check-prefix=SCALAR

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @llvm.maxnum.f32(float, float)

; CHECK-LABEL: Planner of function 'sum':
; CHECK:         reductions optimised:
; CHECK:         float %vp.red.init = ReductionInit float 0.000000e+00
; CHECK:         float %vp.s = phi [ float %vp.red.init, BB{{[0-9]+}} ]
; CHECK-NOT:     ReductionFinal
; CHECK:       {{^}}[[M1:merge.blk[0-9]+]]:
; CHECK-NEXT:    float [[ACC:%[0-9]+]] = phi [ float %vp.s.next.lcssa, BB{{[0-9]+}} ], [ float 0.000000e+00, BB{{[0-9]+}} ] ; merge id 0
; CHECK-NOT:     ReductionInit
; CHECK:         float %vp.s = phi [ float [[ACC]], BB{{[0-9]+}} ]
; CHECK:       {{^}}merge.blk{{[0-9]+}}:
; CHECK-NEXT:    float [[ACC2:%[0-9]+]] = phi [ float %vp.s.next.lcssa, BB{{[0-9]+}} ], [ float %vp.s.next.lcssa, BB{{[0-9]+}} ] ; merge id 0
; CHECK-NEXT:    i64
; CHECK-NEXT:    float %vp.red.final = ReductionFinal fast float [[ACC2]], float %vp.st
; CHECK:         phi [ float %vp.red.final, BB{{[0-9]+}} ], [ float %vp.st, BB{{[0-9]+}} ] ; merge id 0
; CHECK:         ScalarRemainder
; CHECK-NOT:     red.final
; CHECK:         phi [ float %vp.orig.liveout, BB{{[0-9]+}} ], [ float %vp.red.final, BB{{[0-9]+}} ] ; merge id 0
; CHECK:       Loops:
; OFF-LABEL:   Planner of function 'sum':
; OFF-NOT:       reductions optimised:
; OFF-NOT:       %vp.red.
; OFF:           ReductionFinal fast float %vp.s.next.lcssa, float %vp.st
; OFF-LABEL:   Planner of function 'max':
; SCALAR-LABEL: Planner of function 'sum':
; SCALAR:        reductions optimised:
; SCALAR-NOT:    %vp.red.
; SCALAR:        float %vp.sred.final = ReductionFinal fast float %vp.s.next.lcssa, float %vp.st
; SCALAR-NOT:    %vp.red.
; SCALAR-LABEL: Planner of function 'max':
define void @sum(ptr %a, ptr %res, i64 %n) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = fadd fast float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; A maximum is not collected: each loop keeps its final and its init.
; CHECK-LABEL: Planner of function 'max':
; CHECK:         reductions optimised:
; CHECK-NOT:     %vp.red.
; CHECK:         ReductionFinal
; CHECK-NOT:     %vp.red.
; CHECK:         ReductionInit
; CHECK-NOT:     %vp.red.
; CHECK:         ReductionFinal
; CHECK-NOT:     %vp.red.
; CHECK:       Loops:
define void @max(ptr %a, ptr %res, i64 %n) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = call float @llvm.maxnum.f32(float %s, float %v)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; A sum kept in memory: its finals feed stores, and it is not collected.
; CHECK-LABEL: Planner of function 'stored':
; CHECK:         reductions optimised:
; CHECK-NOT:     %vp.red.
; CHECK:         ReductionFinal
; CHECK-NEXT:    store float %vp.sum.addrred.final
; CHECK-NOT:     %vp.red.
; CHECK:         ReductionInit
; CHECK-NOT:     %vp.red.
; CHECK:         ReductionFinal
; CHECK-NEXT:    store float %vp.sum.addrred.final
; CHECK-NOT:     %vp.red.
; CHECK:       Loops:
define void @stored(ptr %a, i64 %n) {
entry:
  %sum.addr = alloca float, align 4
  store float 1.0, ptr %sum.addr, align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sum.addr, float 0.0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s = load float, ptr %sum.addr, align 4
  %s.next = fadd fast float %s, %v
  store float %s.next, ptr %sum.addr, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
