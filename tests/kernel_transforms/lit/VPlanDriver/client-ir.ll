; The marks the driver leaves on the loops it vectorises. An explicit SIMD
; loop's vector loop and the scalar loop it started from are both marked
; vectorised. A plan unrolled by the planner marks the source loop unrolled
; (its unroll pragma goes), so the vector loop made from it and the scalar
; remainder are not unrolled again; at UF 1 the pragma stays. A loop that
; runs exactly VF * UF iterations leaves the vector loop after one trip: the
; latch branch is constant.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=2 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=UF2
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=1 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=UF1

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; UF2-LABEL: define void @scale(
; UF2:       vector.body:
; UF2:         br i1 %{{[^,]*}}, label %vector.body, label %{{[^,]*}}, !llvm.loop ![[VLOOP:[0-9]+]]
; UF2:       loop:
; UF2:         br i1 %c, label %loop, label %{{[^,]*}}, !llvm.loop ![[SLOOP:[0-9]+]]
; UF1-LABEL: define void @scale(
; UF1:       vector.body:
; UF1:         br i1 %{{[^,]*}}, label %vector.body, label %{{[^,]*}}, !llvm.loop ![[VLOOP:[0-9]+]]
; UF1:       loop:
; UF1:         br i1 %c, label %loop, label %{{[^,]*}}, !llvm.loop ![[SLOOP:[0-9]+]]
define void @scale(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Sixteen iterations are one trip of 8 lanes unrolled twice; at UF 1 they
; are two trips.
; UF2-LABEL: define void @sixteen(
; UF2:       vector.body:
; UF2:         br i1 false, label %vector.body, label %{{[^,]*}}, !llvm.loop
; UF1-LABEL: define void @sixteen(
; UF1:       vector.body:
; UF1-NOT:     br i1 false
; UF1:         br i1 %{{[^,]*}}, label %vector.body, label %{{[^,]*}}, !llvm.loop
define void @sixteen(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fadd float %v, 1.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; UF2-DAG: ![[VLOOP]] = distinct !{![[VLOOP]], ![[NOUNROLL:[0-9]+]], ![[VEC:[0-9]+]]}
; UF2-DAG: ![[SLOOP]] = distinct !{![[SLOOP]], ![[ENABLE:[0-9]+]], ![[NOUNROLL]], ![[VEC]]}
; UF2-DAG: ![[NOUNROLL]] = !{!"llvm.loop.unroll.disable"}
; UF2-DAG: ![[VEC]] = !{!"llvm.loop.isvectorized", i32 1}
; UF2-DAG: ![[ENABLE]] = !{!"llvm.loop.vectorize.enable", i32 1}
; UF2-NOT: llvm.loop.unroll.count
; UF1-DAG: ![[VLOOP]] = distinct !{![[VLOOP]], ![[VEC:[0-9]+]]}
; UF1-DAG: ![[SLOOP]] = distinct !{![[SLOOP]], ![[COUNT:[0-9]+]], ![[ENABLE:[0-9]+]], ![[VEC]]}
; UF1-DAG: ![[VEC]] = !{!"llvm.loop.isvectorized", i32 1}
; UF1-DAG: ![[COUNT]] = !{!"llvm.loop.unroll.count", i32 4}
!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 4}
