; The unroll factor the cost model gives a re-associable float sum, and
; the driver's vector code for it: one accumulator per copy of the body,
; one latch for all copies, and the partial sums combined pairwise before
; the lanes are folded onto the start. An ordered sum is not unrolled.
; A trip count of 16384 needs no remainder.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -disable-output %s 2>&1 | FileCheck %s --check-prefix=MODEL
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; MODEL-LABEL: Planner of function 'fsum':
; MODEL:         main: vector, VF 8, UF 4
; MODEL-LABEL: Planner of function 'fsum_ordered':
; MODEL:         main: vector, VF 8, UF 1

; CHECK-LABEL: define void @fsum(
; CHECK:       vector.body:
; CHECK-COUNT-4: phi <8 x float> [ splat (float -0.000000e+00), %{{.*}} ]
; CHECK-NOT:     phi <8 x float>
; CHECK-NOT:     br i1
; CHECK:         br i1 %{{.*}}, label %vector.body, label %[[AFTER:[^,]*]]
; CHECK:       [[AFTER]]:
; CHECK-NEXT:    [[A:%.*]] = fadd <8 x float>
; CHECK-NEXT:    [[B:%.*]] = fadd <8 x float>
; CHECK-NEXT:    [[C:%.*]] = fadd <8 x float> [[A]], [[B]]
; CHECK-NEXT:    call reassoc float @llvm.vector.reduce.fadd.v8f32(float %st, <8 x float> [[C]])
define void @fsum(ptr %a, ptr %res) {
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
  %s.next = fadd reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16384
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; CHECK-LABEL: define void @fsum_ordered(
; CHECK:       vector.body:
; CHECK:         phi <8 x float>
; CHECK-NOT:     phi <8 x float>
; CHECK:         br i1 %{{.*}}, label %vector.body
; CHECK:         call float @llvm.vector.reduce.fadd.v8f32(float %st,
define void @fsum_ordered(ptr %a, ptr %res) {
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
  %s.next = fadd float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16384
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}
