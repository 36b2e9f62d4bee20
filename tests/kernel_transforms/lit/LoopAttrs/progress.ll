; Progress facts: a single loop storing zero up to an argument bound gets
; "llvm.loop.mustprogress" and its function `mustprogress`; a call, a bound
; loaded inside the loop, a nest, or an irreducible body give neither; a
; function without uses is examined only when forced; "main" and "MAIN__"
; are examined but never get the function attribute.
; RUN: zemyx-opt -S -passes=zemyx-loop-attrs %s | FileCheck %s
; RUN: zemyx-opt -S -passes=zemyx-loop-attrs -force-zemyx-must-progress %s | FileCheck %s --check-prefix=FORCE
; RUN: zemyx-opt -S -passes=zemyx-loop-attrs -enable-loop-attrs=false %s | FileCheck %s --check-prefix=OFF

define void @user(ptr %a, i64 %n) {
  call void @store_zero(ptr %a, i64 %n)
  call void @with_call(ptr %a, i64 %n)
  call void @loaded_bound(ptr %a, ptr %a)
  call void @nest(ptr %a, i64 %n)
  call void @irreducible(i1 false, i64 %n)
  call void @bound_used_twice(ptr %a, i64 %n)
  ret void
}

; CHECK: define void @store_zero(ptr %a, i64 %n) #[[PROGRESS:[0-9]+]]
; CHECK: br i1 %done, label %exit, label %loop, !llvm.loop ![[LOOP:[0-9]+]]
; OFF: define void @store_zero(ptr %a, i64 %n) {
; OFF-NOT: llvm.loop
define void @store_zero(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; CHECK: define void @with_call(ptr %a, i64 %n) {
; CHECK-NOT: !llvm.loop
; CHECK: ret void
define void @with_call(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  call void @ext()
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; CHECK: define void @loaded_bound(ptr %a, ptr %np) {
; CHECK-NOT: !llvm.loop
; CHECK: ret void
define void @loaded_bound(ptr %a, ptr %np) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %n = load i64, ptr %np
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; The bound also feeds an addition inside the loop.
; CHECK: define void @bound_used_twice(ptr %a, i64 %n) {
; CHECK-NOT: !llvm.loop
; CHECK: ret void
define void @bound_used_twice(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = add i64 %i, %n
  store i64 %v, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; CHECK: define void @nest(ptr %a, i64 %n) {
; CHECK-NOT: !llvm.loop
; CHECK: ret void
define void @nest(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  br label %inner
inner:
  %i = phi i64 [ 0, %outer ], [ %i.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %idone = icmp uge i64 %i.next, %n
  br i1 %idone, label %outer.latch, label %inner
outer.latch:
  %j.next = add nuw nsw i64 %j, 1
  %jdone = icmp uge i64 %j.next, %n
  br i1 %jdone, label %exit, label %outer
exit:
  ret void
}

; CHECK: define void @irreducible(i1 %c, i64 %n) {
; CHECK-NOT: !llvm.loop
; CHECK: ret void
define void @irreducible(i1 %c, i64 %n) {
entry:
  br i1 %c, label %a, label %b
a:
  %x = phi i64 [ 0, %entry ], [ %y.next, %b ]
  %x.next = add i64 %x, 1
  %xc = icmp uge i64 %x.next, %n
  br i1 %xc, label %exit, label %b
b:
  %y = phi i64 [ 0, %entry ], [ %x.next, %a ]
  %y.next = add i64 %y, 1
  %yc = icmp uge i64 %y.next, %n
  br i1 %yc, label %exit, label %a
exit:
  ret void
}

; No use: left alone unless forced.
; CHECK: define void @unused(ptr %a, i64 %n) {
; CHECK-NOT: !llvm.loop
; CHECK: ret void
; FORCE: define void @unused(ptr %a, i64 %n) #[[FPROGRESS:[0-9]+]]
; FORCE: br i1 %done, label %exit, label %loop, !llvm.loop
define void @unused(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; Entry points: the loop gets the metadata, the function no attribute.
; CHECK: define i32 @main(i64 %n) {
; CHECK: br i1 %done, label %exit, label %loop, !llvm.loop
define i32 @main(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret i32 0
}

; CHECK: define void @MAIN__(i64 %n) {
; CHECK: br i1 %done, label %exit, label %loop, !llvm.loop
define void @MAIN__(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp uge i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

declare void @ext()

; CHECK: attributes #[[PROGRESS]] = { mustprogress }
; CHECK: ![[LOOP]] = distinct !{![[LOOP]], ![[MP:[0-9]+]]}
; CHECK: ![[MP]] = !{!"llvm.loop.mustprogress"}
; FORCE: attributes #[[FPROGRESS]] = { mustprogress }
