; Candidate vector factors of a float loop on each tier: the default range
; runs from the smallest register over twice the widest type (128 bits:
; from 2) to the widest register over half the narrowest type; an exact
; trip count lowers the start; counts of 2^32 and more end as an unknown
; count does.
;
; RUN: zemyx-opt -mcpu=x86-64-v2 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V2
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V3
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V4

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'floats':
; V2:   VFs: [2, 4, 8]
; V3:   VFs: [2, 4, 8, 16]
; V4:   VFs: [2, 4, 8, 16, 32]
; CHECK-NEXT: trip count: {{[0-9]+}} estimated default
; CHECK-NOT: bail-out
define void @floats(ptr %a, i64 %n) #0 {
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
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'exact3':
; V2:   VFs: [2, 4, 8]
; V3:   VFs: [2, 4, 8, 16]
; V4:   VFs: [2, 4, 8, 16, 32]
; CHECK-NEXT: trip count: 3 exact
define void @exact3(ptr %a, i64 %n) #0 {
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
  %c = icmp ult i64 %i.next, 3
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'exact2p32':
; V3:   VFs: [2, 4, 8, 16]
define void @exact2p32(ptr %a, i64 %n) #0 {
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
  %c = icmp ult i64 %i.next, 4294967296
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'exact2p32p1':
; V3:   VFs: [2, 4, 8, 16]
define void @exact2p32p1(ptr %a, i64 %n) #0 {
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
  %c = icmp ult i64 %i.next, 4294967297
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'bytes':
; V2:   VFs: [2, 4, 8, 16]
; V3:   VFs: [2, 4, 8, 16, 32]
define void @bytes(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i8, ptr %a, i64 %i
  %v = load i8, ptr %p
  %w = add i8 %v, 1
  store i8 %w, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "prefer-vector-width"="512" }
