; Forced and pragma vector factors: simdlen, safelen and the vector-length
; pragma, each rejection with its remark. Loops are numbered in order from
; 1: the force-loop-vf entry 0 of loop 2 takes the simdlen off that loop.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,PLAIN
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-force-vf=16 -vplan-force-loop-vf=2:0 -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,FORCED
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-vec-range=2:3 -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,RANGE

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'simdlen16':
; PLAIN-NEXT: SIMD loop at 'loop' (#1)
; PLAIN-NEXT:   VFs: [16]
; FORCED:     VFs: [16]
; RANGE:      bail-out: remark 15332 level 2: "loop was not vectorized: loop is not within user-defined range"
define void @simdlen16(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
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

; CHECK-LABEL: Planner of function 'simdlen3':
; PLAIN:  VFs: [0]
; PLAIN:  bail-out: remark 15436 level 2: "loop was not vectorized: The forced vectorization factor is not a power of two. "
; FORCED: VFs: [2, 4, 8, 16]
; FORCED-NOT: bail-out
; RANGE:  VFs: [0]
define void @simdlen3(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 3) ]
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

; CHECK-LABEL: Planner of function 'simdlen1':
; PLAIN:  bail-out: remark 15436 level 2: "loop was not vectorized: The forced vectorization factor or safelen specified by the user is 1. "
define void @simdlen1(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 1) ]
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

; CHECK-LABEL: Planner of function 'safelen1':
; PLAIN:  VFs: [0]
; PLAIN:  bail-out: remark 15436 level 2: "loop was not vectorized: The forced vectorization factor or safelen specified by the user is 1. "
define void @safelen1(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SAFELEN"(i32 1) ]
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

; CHECK-LABEL: Planner of function 'safelen8':
; PLAIN:  VFs: [2, 4, 8]
; FORCED: VFs: [0]
; FORCED: bail-out: remark 15436 level 2: "loop was not vectorized: The forced vectorization factor exceeds the safelen set via #pragma omp simd. "
define void @safelen8(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SAFELEN"(i32 8) ]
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

; CHECK-LABEL: Planner of function 'simdlen128':
; PLAIN:  VFs: [0]
; PLAIN:  bail-out: remark 15436 level 3: "loop was not vectorized: vector factor 128 exceeds the largest supported factor 64. "
define void @simdlen128(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 128) ]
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

; CHECK-LABEL: Planner of function 'simdlen2p31':
; PLAIN:  VFs: [0]
; PLAIN:  bail-out: remark 15436 level 3: "loop was not vectorized: vector factor 2147483648 exceeds the largest supported factor 64. "
define void @simdlen2p31(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 -2147483648) ]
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

; CHECK-LABEL: Planner of function 'pragma_0_1_4_8':
; PLAIN:  VFs: [4, 8]
; PLAIN-NOT: bail-out
define void @pragma_0_1_4_8(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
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
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'pragma_1_4':
; PLAIN:  VFs: [4]
define void @pragma_1_4(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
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
  br i1 %c, label %loop, label %exit, !llvm.loop !2
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'pragma_1':
; PLAIN:  VFs: [1]
define void @pragma_1(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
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
  br i1 %c, label %loop, label %exit, !llvm.loop !4
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'pragma_0':
; PLAIN:  VFs: [0]
; PLAIN:  bail-out: remark 15436 level 2: "loop was not vectorized: User specified llvm.loop.zemyx.vector.vectorlength(0). "
define void @pragma_0(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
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
  br i1 %c, label %loop, label %exit, !llvm.loop !6
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'pragma_4_32_safelen16':
; PLAIN:  VFs: [4]
define void @pragma_4_32_safelen16(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SAFELEN"(i32 16) ]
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
  br i1 %c, label %loop, label %exit, !llvm.loop !8
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Every pragma factor above the safelen: nothing to choose from.
; CHECK-LABEL: Planner of function 'pragma_32_safelen16':
; PLAIN:  VFs: [0]
; PLAIN:  bail-out: remark 15436 level 2: "loop was not vectorized: The forced vectorization factor exceeds the safelen set via #pragma omp simd. "
define void @pragma_32_safelen16(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SAFELEN"(i32 16) ]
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
  br i1 %c, label %loop, label %exit, !llvm.loop !10
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "prefer-vector-width"="512" }

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 0, i32 1, i32 4, i32 8}
!2 = distinct !{!2, !3}
!3 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 1, i32 4}
!4 = distinct !{!4, !5}
!5 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 1}
!6 = distinct !{!6, !7}
!7 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 0}
!8 = distinct !{!8, !9}
!9 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 4, i32 32}
!10 = distinct !{!10, !11}
!11 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 32}
