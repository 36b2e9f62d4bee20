; Cleanup resolves gotos to labels and erases the gotos that jump where
; control goes anyway, the labels nothing targets and the ifs a dominating
; condition decides; the latch if and the loop header label stay.
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' -hir-framework-debug=cleanup \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s --implicit-check-not="HIR verifier"
; A stop named after a later phase ends where construction ends, and the
; result still verifies.
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' \
; RUN:   -hir-framework-debug=symbase-assignment -disable-output %s 2>&1 | FileCheck %s --check-prefix=LATE --implicit-check-not="HIR verifier"
; An unknown stop is an option error, not a crash.
; RUN: not zemyx-opt -passes='print<hir>' -hir-framework-debug=bogus -disable-output %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=BAD
; BAD: hir-framework-debug

; The arm gotos and the join label go; the region-leaving goto to the
; region's successor goes; the back goto keeps the header label.
; CHECK-LABEL: Function: diamond
; CHECK:      region 1 {
; CHECK-NEXT:    [[HEAD:L[0-9]+]]:
; CHECK:         if (ir: %c) {
; CHECK-NEXT:       ir: store i32 1, ptr %p
; CHECK-NEXT:    } else {
; CHECK-NEXT:       ir: store i32 2, ptr %p
; CHECK-NEXT:    }
; CHECK-NEXT:    ir: %i.next = add
; CHECK:         if (ir: %done) {
; CHECK-NEXT:    } else {
; CHECK-NEXT:       goto [[HEAD]]
; CHECK-NEXT:    }
; CHECK-NEXT: }
; LATE-LABEL: Function: diamond
; LATE:       region 1 {
; LATE:         loop i1
define void @diamond(ptr %a, i64 %n, i32 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %c = icmp sgt i32 %v, %x
  br i1 %c, label %then, label %else
then:
  store i32 1, ptr %p
  br label %latch
else:
  store i32 2, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; %k > 5 is implied by the dominating %k > 10: the inner if becomes its
; then-children.
; CHECK-LABEL: Function: implied
; CHECK:         if (ir: %c) {
; CHECK-NEXT:       ir: %c2 = icmp sgt i64 %k, 5
; CHECK-NEXT:       ir: store i64 1, ptr %p
; CHECK-NEXT:    }
; CHECK-NOT:     store i64 2
; CHECK:         if (ir: %done) {
define void @implied(ptr %a, i64 %n, i64 %k) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %c = icmp sgt i64 %k, 10
  br i1 %c, label %outer.then, label %latch
outer.then:
  %c2 = icmp sgt i64 %k, 5
  br i1 %c2, label %inner.then, label %inner.else
inner.then:
  store i64 1, ptr %p
  br label %latch
inner.else:
  store i64 2, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; Two SIMD regions back to back in one guard region: the second HIR region
; begins at the first one's exit block. The first region's goto there is
; its exit, not a goto to the second region's label, and that label goes.
; CHECK-LABEL: Function: adjacent_regions
; CHECK:      region 1 {
; CHECK:         if (ir: %c1) {
; CHECK-NEXT:       goto L{{[0-9]+}}
; CHECK-NEXT:    }
; CHECK-NEXT: }
; CHECK-NEXT: region 2 {
; CHECK-NEXT:    ir: call void @llvm.directive.region.exit(token %t1)
; CHECK-NEXT:    ir: %t2 = call token @llvm.directive.region.entry()
; CHECK-NEXT:    goto exit %b1.split
; CHECK-NEXT: }
; LATE-LABEL: Function: adjacent_regions
; LATE:       end loop i1
; LATE-NEXT:  }
; LATE-NEXT:  region 2 {
; LATE-NEXT:    call %t1
define void @adjacent_regions(ptr %a, i64 %n) {
entry:
  %t0 = call token @llvm.directive.region.entry() [ "DIR.VPO.GUARD.MEM.MOTION"() ]
  %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l1
l1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.n, %l1 ]
  %g1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %g1
  %i1.n = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.n, %n
  br i1 %c1, label %l1, label %b1
b1:
  call void @llvm.directive.region.exit(token %t1) [ "DIR.OMP.END.SIMD"() ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %l2
l2:
  %i2 = phi i64 [ 0, %b1 ], [ %i2.n, %l2 ]
  %g2 = getelementptr inbounds i32, ptr %a, i64 %i2
  store i32 2, ptr %g2
  %i2.n = add nuw nsw i64 %i2, 1
  %c2 = icmp ne i64 %i2.n, %n
  br i1 %c2, label %l2, label %b2
b2:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.directive.region.exit(token %t0) [ "DIR.VPO.END.GUARD.MEM.MOTION"() ]
  ret void
}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
