; A loop left scalar keeps its exclusive scan's meaning when the directives
; go: where the update comes before the separator, the value from the top
; of the iteration is put back for the scan phase and the updated one
; restored before the latch's branch. A loop whose scan phase comes first
; and an inclusive scan are left as they are. An array item is copied
; whole; an untyped pointer argument has the type its update stores.
;
; RUN: zemyx-opt -S -passes=vpo-directive-cleanup %s | FileCheck %s
; RUN: zemyx-opt -passes=vpo-directive-cleanup %s -o - | llc -o /dev/null

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.lifetime.start.p0(ptr)

; CHECK-LABEL: define void @input_first(
; CHECK: %scan.excl.before = alloca i32
; CHECK: %scan.excl.after = alloca i32
; CHECK: loop:
; CHECK: %[[OLD:.*]] = load i32, ptr %r
; CHECK-NEXT: store i32 %[[OLD]], ptr %scan.excl.before
; CHECK: store i32 %rn, ptr %r
; CHECK: %[[NEW:.*]] = load i32, ptr %r
; CHECK-NEXT: store i32 %[[NEW]], ptr %scan.excl.after
; CHECK-NEXT: %[[BACK:.*]] = load i32, ptr %scan.excl.before
; CHECK-NEXT: store i32 %[[BACK]], ptr %r
; CHECK-NEXT: %q = getelementptr
; CHECK-NEXT: %o = load i32, ptr %r
; CHECK-NEXT: store i32 %o, ptr %q
; CHECK: %[[UPD:.*]] = load i32, ptr %scan.excl.after
; CHECK-NEXT: store i32 %[[UPD]], ptr %r
; CHECK-NEXT: br i1 %c, label %loop, label %exit
define void @input_first(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i32
  store i32 0, ptr %r
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %rf = load i32, ptr %r
  store i32 %rf, ptr %res
  ret void
}

; The item is typed on the separator: two floats, copied whole.
; CHECK-LABEL: define void @array_item(
; CHECK: %scan.excl.before = alloca [2 x float]
; CHECK: loop:
; CHECK-NEXT: %i = phi
; CHECK-NEXT: call void @llvm.memcpy.p0.p0.i64(ptr {{.*}}%scan.excl.before, ptr {{.*}}%r, i64 8, i1 false)
; CHECK: call void @llvm.memcpy.p0.p0.i64(ptr {{.*}}%scan.excl.after, ptr {{.*}}%r, i64 8, i1 false)
; CHECK-NEXT: call void @llvm.memcpy.p0.p0.i64(ptr {{.*}}%r, ptr {{.*}}%scan.excl.before, i64 8, i1 false)
; CHECK: call void @llvm.memcpy.p0.p0.i64(ptr {{.*}}%r, ptr {{.*}}%scan.excl.after, i64 8, i1 false)
; CHECK-NEXT: br i1 %c
define void @array_item(ptr %a, ptr %b) {
entry:
  %r = alloca [2 x float]
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p
  %r1 = getelementptr inbounds float, ptr %r, i64 1
  %rv = load float, ptr %r1
  %rn = fadd float %rv, %v
  store float %rn, ptr %r1
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE:TYPED"(ptr %r, float 0.0, i64 2, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr inbounds float, ptr %b, i64 %i
  %o = load float, ptr %r1
  store float %o, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %latch, label %exit
latch:
  br label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The scan phase comes first (it reads before the update; a lifetime marker
; before the separator writes nothing): nothing to do. Nor for an
; inclusive scan.
; CHECK-LABEL: define void @scan_first(
; CHECK-NOT: scan.excl
; CHECK-LABEL: define void @inclusive(
; CHECK-NOT: scan.excl
; CHECK-LABEL: define void @untyped_argument(
; CHECK: %scan.excl.before = alloca i32
; CHECK: store i32 %rn, ptr %r
; CHECK: load i32, ptr %scan.excl.before
define void @scan_first(ptr %a, ptr %b) {
entry:
  %r = alloca i32
  store i32 0, ptr %r
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %scan.end ]
  call void @llvm.lifetime.start.p0(ptr %r)
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @inclusive(ptr %a, ptr %b) {
entry:
  %r = alloca i32
  store i32 0, ptr %r
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %scan.end ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @untyped_argument(ptr %a, ptr %b, ptr %r) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %scan.end ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
