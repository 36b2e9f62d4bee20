; Addresses into structure-of-arrays privates that are not unit-stride per
; lane get an explicit per-lane address: the element's row of VF lanes,
; indexed by the constant step vector, which loads and stores then use.
;
; RUN: zemyx-opt -passes='print<vplan-soa>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=4 -vplan-soa-print-rewritten -disable-output %s 2>&1 | FileCheck %s

; A random index: the step vector and the new address follow the old one;
; the load and the store take the new address, the GEP that reads the old
; one keeps it (and, random too, gets its own).
; CHECK-LABEL: Divergence of function 'random_index' (largest VF 4, SOA):
; CHECK:       Rewritten for VF 4:
; CHECK:         ptr %vp.e = getelementptr [8 x float], ptr %vp.acc, i64 0, i64 %vp.j
; CHECK-NEXT:    i32 %vp.const.step = ConstStepVector
; CHECK-NEXT:    ptr [[E:%[0-9]+]] = getelementptr [4 x float], ptr %vp.e, i32 0, i32 %vp.const.step
; CHECK-NEXT:    float %vp.old = load ptr [[E]]
; CHECK-NEXT:    float %vp.s = fadd float %vp.old, float %vp.v
; CHECK-NEXT:    store float %vp.s, ptr [[E]]
; CHECK-NEXT:    ptr %vp.same = getelementptr float, ptr %vp.e, i64 0
; CHECK-NEXT:    i32 %vp.const.step = ConstStepVector
; CHECK-NEXT:    ptr [[S:%[0-9]+]] = getelementptr [4 x float], ptr %vp.same, i32 0, i32 %vp.const.step
; CHECK-NEXT:    float %vp.again = load ptr [[S]]
; CHECK:       %vp.e: SOARandom
; CHECK-NEXT:  %vp.const.step: Random
; CHECK-NEXT:  getelementptr: SOAConverted
; CHECK-NEXT:  %vp.old: Random

; Unit stride per lane (shape SOAUnitStride): nothing changes.
; CHECK-LABEL: Divergence of function 'unit_index' (largest VF 4, SOA):
; CHECK:       Rewritten for VF 4:
; CHECK-NOT:   ConstStepVector
; CHECK:         float %vp.old = load ptr %vp.e
; CHECK-NOT:   ConstStepVector
; CHECK:       Divergence of function 'phi_address'

; An address made by a phi: the new instructions follow the block's phis.
; CHECK:       Rewritten for VF 4:
; CHECK:       m: ; preds: r, l
; CHECK-NEXT:    ptr %vp.e = phi [ ptr %vp.e1, l ], [ ptr %vp.e2, r ]
; CHECK-NEXT:    i32 %vp.const.step = ConstStepVector
; CHECK-NEXT:    ptr [[P:%[0-9]+]] = getelementptr [4 x i32], ptr %vp.e, i32 0, i32 %vp.const.step
; CHECK-NEXT:    store i32 1, ptr [[P]]

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @random_index(ptr %a, ptr %flags, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %ek = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  store float %v, ptr %ek
  %bits = fptosi float %v to i64
  %j = and i64 %bits, 7
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %j
  %old = load float, ptr %e
  %s = fadd float %old, %v
  store float %s, ptr %e
  %same = getelementptr float, ptr %e, i64 0
  %again = load float, ptr %same
  %pf = getelementptr float, ptr %flags, i64 %i
  store float %again, ptr %pf
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @unit_index(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  %old = load float, ptr %e
  %s = fadd float %old, %v
  store float %s, ptr %e
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @phi_address(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %vi = sext i32 %v to i64
  %j = and i64 %vi, 7
  %u = icmp eq i64 %k, 0
  %e1 = getelementptr [8 x i32], ptr %acc, i64 0, i64 %j
  %e2 = getelementptr [8 x i32], ptr %acc, i64 0, i64 %k
  store i32 0, ptr %e2
  br i1 %u, label %l, label %r
l:
  br label %m
r:
  br label %m
m:
  %e = phi ptr [%e1, %l], [%e2, %r]
  store i32 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
