; Memory references: chains of address computations merge into one
; reference over the first pointer that cannot be merged (a cast recurrence
; or an out-of-range constant stops them), a global's full shape is reached
; through a zero-index form, pointer phis become indices in their loops'
; IVs, subscript calls give their lower bounds and strides, and memory
; symbases follow alias sets.
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' \
; RUN:   -hir-framework-debug=symbase-assignment -hir-details-dims \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' -hir-details \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s --check-prefix=SB

; CHECK-LABEL: Function: c
; CHECK: %base[i1 : lower 0, stride 40][i1 + %n : lower 0, stride 4] = store
; CHECK: %p2[sext.i32.i64(3*i1) : lower 0, stride 4] = store
; CHECK: @big[0 : lower 0, stride 40000][i1 : lower 0, stride 400][%n : lower 0, stride 4] = store
; CHECK: %p3[10 : lower 0, stride 4] = store
; CHECK: %b3[i1 : lower 0, stride 40][%n + 9 : lower 0, stride 4] = store
; CHECK: %b3[i1 : lower 0, stride 40][%n - 1 : lower 0, stride 4] = store

; CHECK-LABEL: Function: r
; CHECK: %x = load @st[0 : lower 0, stride 8].0
; CHECK: %y = load @arr[0 : lower 0, stride 32]
; CHECK: %f = load %A[i2 : lower 0, stride 4]
; CHECK: %h = load %pb[0 : lower 0, stride 0]
; CHECK: %v = load %C[100*i1 + i2 : lower 0, stride 4]
; CHECK: %D[i1 : lower %lb, stride %st][i2 : lower 1, stride 4] = store
; CHECK: %D[%n : lower %i, stride %ist] = store

; SB-LABEL: Function: sb
; SB: %x {sb:[[V:[0-9]+]] def:nonlinear} = load @g[0] {sb:[[G:[0-9]+]] def:0}
; SB: %y {sb:{{[0-9]+}} def:nonlinear} = load @g[0] {sb:[[G]] def:0}
; SB: %a[0][i1] {sb:[[A:[0-9]+]] def:0} = store
; SB-NOT: %b[0][i1] {sb:[[A]]
; SB: %b[0][i1] {sb:{{[0-9]+}} def:0} = store

@big = global [100 x [100 x float]] zeroinitializer
define void @c(ptr %base, ptr %b2, ptr %b3, i64 %n, i64 %m) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %w = phi i32 [ 0, %entry ], [ %w.next, %loop ]
  %p = getelementptr inbounds [10 x float], ptr %base, i64 %i, i64 %n
  %q = getelementptr inbounds float, ptr %p, i64 %i
  store float 1.0, ptr %q
  %s = sext i32 %w to i64
  %p2 = getelementptr inbounds [10 x float], ptr %b2, i64 %i, i64 %n
  %q2 = getelementptr inbounds float, ptr %p2, i64 %s
  store float 2.0, ptr %q2
  %g = getelementptr inbounds [100 x float], ptr @big, i64 %i, i64 %n
  store float 3.0, ptr %g
  %p3 = getelementptr inbounds [10 x float], ptr %b3, i64 %i, i64 %n
  %c10 = getelementptr inbounds float, ptr %p3, i64 10
  store float 4.0, ptr %c10
  %c9 = getelementptr inbounds float, ptr %p3, i64 9
  store float 5.0, ptr %c9
  %cm = getelementptr inbounds float, ptr %p3, i64 -1
  store float 6.0, ptr %cm
  %w.next = add i32 %w, 3
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %m
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

%T = type { i32, float }
%W = type { i16, i16, float }
@st = global %T zeroinitializer
@arr = global [8 x i32] zeroinitializer
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64) #12
declare ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64) #12
define void @r(ptr %A, ptr %B, ptr %C, ptr %D, i64 %n, i64 %lb, i64 %st) {
entry:
  br label %outer
outer:
  %o = phi i64 [ 0, %entry ], [ %o.next, %outer.latch ]
  %po = phi ptr [ %C, %entry ], [ %po.next, %outer.latch ]
  br label %loop
loop:
  %i = phi i64 [ 0, %outer ], [ %i.next, %loop ]
  %pa = phi ptr [ %A, %outer ], [ %pa.next, %loop ]
  %pb = phi ptr [ %B, %outer ], [ %pb.next, %loop ]
  %pi = phi ptr [ %po, %outer ], [ %pi.next, %loop ]
  %x = load i32, ptr @st
  %y = load i64, ptr @arr
  %f = load float, ptr %pa
  %h = load float, ptr %pb
  %v = load float, ptr %pi
  %s1 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 1, i64 %lb, i64 %st, ptr elementtype(float) %D, i64 %o, i64 7) #10
  %s0 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 1, i64 4, ptr elementtype(float) %s1, i64 %i, i64 0) #10
  store float 1.0, ptr %s0
  %ist = mul i64 %i, 8
  %t1 = call ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8 0, i64 %i, i64 %ist, ptr elementtype(float) %D, i64 %n, i64 0) #11
  store float 2.0, ptr %t1
  %pa.next = getelementptr inbounds float, ptr %pa, i64 1
  %pb.next = getelementptr inbounds %W, ptr %pb, i64 0, i32 1
  %pi.next = getelementptr inbounds float, ptr %pi, i64 1
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 50
  br i1 %done, label %outer.latch, label %loop
outer.latch:
  %po.next = getelementptr inbounds float, ptr %po, i64 100
  %o.next = add nuw nsw i64 %o, 1
  %odone = icmp eq i64 %o.next, 20
  br i1 %odone, label %exit, label %outer
exit:
  ret void
}
attributes #10 = { "stride-may-be-zero" }
attributes #11 = { "stride-reversed" }
attributes #12 = { nounwind willreturn speculatable memory(none) }
@g = global i32 0
define void @sb(ptr %out) {
entry:
  %a = alloca [100 x i32]
  %b = alloca [100 x i32]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %x = load i32, ptr @g
  %y = load i32, ptr @g
  %pa = getelementptr inbounds [100 x i32], ptr %a, i64 0, i64 %i
  %pb = getelementptr inbounds [100 x i32], ptr %b, i64 0, i64 %i
  %s = add i32 %x, %y
  store i32 %s, ptr %pa
  store i32 %s, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
