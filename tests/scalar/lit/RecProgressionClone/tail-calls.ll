; With the option, tail-call elimination leaves the recursion of a
; recursive-progression clone candidate as it is (no loop, no tail mark);
; other self-recursive functions lose their tail calls either way. Without
; the option nothing changes.
; RUN: zemyx-opt -passes=tailcallelim -no-tail-call-for-rec-pro-clone -S %s | FileCheck %s --check-prefixes=CHECK,SKIP
; RUN: zemyx-opt -passes=tailcallelim -S %s | FileCheck %s --check-prefixes=CHECK,ELIM

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@sink = global i32 0

; CHECK-LABEL: define internal void @cyclic(
; SKIP:          {{^}}  call void @cyclic(i32 %a, i32 %k1)
; ELIM-NOT:      call void @cyclic
; CHECK:       ret void
define internal void @cyclic(i32 %x, i32 %k) {
entry:
  %y = urem i32 %x, 3
  store i32 %y, ptr @sink
  %c = icmp slt i32 %k, 100
  br i1 %c, label %rec, label %exit
rec:
  %a = add i32 %y, 1
  %k1 = add i32 %k, 1
  call void @cyclic(i32 %a, i32 %k1)
  ret void
exit:
  ret void
}

; CHECK-LABEL: define void @driver(
define void @driver(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  call void @cyclic(i32 0, i32 %i)
  %i.next = add i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %done
done:
  ret void
}

; CHECK-LABEL: define void @countdown(
; CHECK-NOT:   call void @countdown
; CHECK:       ret void
define void @countdown(i32 %n) {
entry:
  store i32 %n, ptr @sink
  %zero = icmp eq i32 %n, 0
  br i1 %zero, label %exit, label %rec
rec:
  %m = sub i32 %n, 1
  call void @countdown(i32 %m)
  ret void
exit:
  ret void
}
