; Shapes of private memory made by entity lowering: each lane's copy of a
; private double at its natural alignment is 8 bytes from the next; one
; over-aligned to 64 bytes is padded apart, so no stride holds.
;
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=4 -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Divergence of function 'privates' (largest VF 4):
; CHECK-DAG:   %vp.wide: Random{{$}}
; CHECK-DAG:   %vp.nat: Strided 8
; CHECK:       %vp.i.ind.init: UnitStride 1
define void @privates(ptr %a, i64 %n) {
entry:
  %nat = alloca double
  %wide = alloca double, align 64
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %nat, double 0.0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %wide, double 0.0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr double, ptr %a, i64 %i
  %v = load double, ptr %p
  store double %v, ptr %nat
  store double %v, ptr %wide
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
