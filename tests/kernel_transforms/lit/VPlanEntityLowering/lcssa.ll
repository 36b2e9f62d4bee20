; Loop-closed form after lowering: inner-loop values used in the outer loop
; read ".lcssa" phis of the inner exit block, made after the existing phis in
; definition order; an existing closing phi is reused for a further user,
; both of whose slots move. The outermost loop stays open.
;
; RUN: zemyx-opt -passes='print<vplan-entity-lowering>' -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Lowered entities of function 'nest':
; CHECK:       outer.latch:
; CHECK-NEXT:    i64 %vp.q = phi [ i64 %vp.x, inner ]
; CHECK-NEXT:    i64 %vp.j.lcssa = phi [ i64 %vp.j, inner ]
; CHECK-NEXT:    i64 %vp.j.next.lcssa = phi [ i64 %vp.j.next, inner ]
; CHECK-NEXT:    i64 %vp.u = add i64 %vp.j.next.lcssa, i64 %vp.j.lcssa
; CHECK-NEXT:    i64 %vp.w = mul i64 %vp.q, i64 %vp.q
; CHECK-NEXT:    store i64 %vp.u, ptr %vp.a
; CHECK-NEXT:    store i64 %vp.w, ptr %vp.a
; CHECK-NEXT:    i64 %vp.z = add i64 %vp.q, i64 1
; CHECK-NOT:     lcssa
; CHECK:       exit:
; CHECK-NOT:     lcssa
; CHECK:       Loops:
define void @nest(ptr %a, i64 %n, i64 %m) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [0, %region], [%i.next, %outer.latch]
  br label %inner
inner:
  %j = phi i64 [0, %outer], [%j.next, %inner]
  %x = mul i64 %j, 3
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %m
  br i1 %cj, label %inner, label %outer.latch
outer.latch:
  %q = phi i64 [%x, %inner]
  %u = add i64 %j.next, %j
  %w = mul i64 %x, %x
  store i64 %u, ptr %a
  store i64 %w, ptr %a
  %z = add i64 %x, 1
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %outer, label %exit
exit:
  %i.l = phi i64 [%i.next, %outer.latch]
  store i64 %i.l, ptr %a
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
