; A forced unroll factor widens a default trip-count estimate so that the
; unrolled vector loop has iterations: VF 8 at UF 4 needs 39.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-force-uf=4 -vplan-default-trip-count=20 -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-force-loop-uf=1:4 -vplan-default-trip-count=20 -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-default-trip-count=20 -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOUF

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'simdlen8':
; CHECK-NEXT: SIMD loop at 'loop' (#1)
; CHECK-NEXT:   VFs: [8]
; CHECK-NEXT:   trip count: 39 estimated default
; NOUF:         VFs: [8]
; NOUF-NEXT:    trip count: 20 estimated default
define void @simdlen8(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An exact count is left alone.
; CHECK-LABEL: Planner of function 'exact':
; CHECK:        trip count: 10 exact
define void @exact(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 10
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "prefer-vector-width"="512" }
