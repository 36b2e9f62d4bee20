; A region that must keep a token from before it in a slot (an exit
; directive whose begin lies in an earlier region) stays as it is: a token
; has no memory form. The loop before the directives is still lowered, and
; the function verifies.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s

; CHECK-LABEL: define void @f(
; CHECK:       %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
; CHECK:       %t0 = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
; CHECK:       call void @llvm.directive.region.exit(token %t0) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
; CHECK-NEXT:  call void @llvm.directive.region.exit(token %t1) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
; CHECK:       region.1:
; CHECK-NOT:   region.2:
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @ext()
define void @f(ptr %a, i64 %n) {
entry:
  br label %l1
l1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.n, %l1 ]
  %g1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %g1
  %i1.n = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.n, %n
  br i1 %c1, label %l1, label %b1
b1:
  %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %l2
l2:
  %i2 = phi i64 [ 0, %b1 ], [ %i2.n, %l2 ]
  %g2 = getelementptr inbounds i32, ptr %a, i64 %i2
  store i32 2, ptr %g2
  %i2.n = add nuw nsw i64 %i2, 1
  %c2 = icmp ne i64 %i2.n, %n
  br i1 %c2, label %l2, label %b2
b2:
  %t0 = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %l3
l3:
  %i3 = phi i64 [ 0, %b2 ], [ %i3.n, %l3 ]
  %g3 = getelementptr inbounds i32, ptr %a, i64 %i3
  store i32 3, ptr %g3
  %i3.n = add nuw nsw i64 %i3, 1
  %c3 = icmp ne i64 %i3.n, %n
  br i1 %c3, label %l3, label %b3
b3:
  call void @ext()
  call void @llvm.directive.region.exit(token %t0) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  call void @llvm.directive.region.exit(token %t1) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  ret void
}
