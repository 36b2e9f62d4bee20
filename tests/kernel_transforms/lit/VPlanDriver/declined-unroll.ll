; A plan unrolled by the planner and then declined by the code generator
; leaves its source loop scalar with the loop ID it had before: its unroll
; pragma stays and it is not marked unrolled. The loop is the reduction
; whose branch resets the running value, which the generator refuses.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=2 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @branch_reset(
; CHECK-NOT:     vector.body:
; CHECK:         br i1 %c, label %loop, label %exit, !llvm.loop ![[LOOP:[0-9]+]]
; CHECK:       ![[LOOP]] = distinct !{![[LOOP]], ![[COUNT:[0-9]+]], ![[ENABLE:[0-9]+]]}
; CHECK-DAG:   ![[COUNT]] = !{!"llvm.loop.unroll.count", i32 4}
; CHECK-DAG:   ![[ENABLE]] = !{!"llvm.loop.vectorize.enable", i32 1}
; CHECK-NOT:   llvm.loop.unroll.disable
define void @branch_reset(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %latch, label %upd
upd:
  %sum = add i32 %s, %v
  br label %latch
latch:
  %s.next = phi i32 [ 0, %loop ], [ %sum, %upd ]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  %s.l = phi i32 [ %s.next, %latch ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 4}
