; Inside the clone for one processor, direct calls of another multiversioned
; function go to that function's clone for the same processor, also through
; an alias; ordinary functions keep calling the dispatcher, and a dispatcher
; that may be interposed is never bypassed.
; RUN: zemyx-opt -S -passes=auto-cpu-clone %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

@b.alias = alias i32 (i32), ptr @b

define i32 @a(i32 %n) !llvm.auto.cpu.dispatch !0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %v = call i32 @b(i32 %i)
  %w = call i32 @b.alias(i32 %v)
  %u = call i32 @weak(i32 %w)
  %next = add i32 %i, %u
  %c = icmp slt i32 %next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret i32 %next
}

define i32 @b(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = add i32 %x, 1
  ret i32 %r
}

define weak i32 @weak(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = add i32 %x, 1
  ret i32 %r
}

; CHECK-LABEL: define i32 @user(
; CHECK-NEXT: call i32 @b(i32 %x)
define i32 @user(i32 %x) {
  %r = call i32 @b(i32 %x)
  ret i32 %r
}

; CHECK-LABEL: define i32 @a.F(
; CHECK: call i32 @b.F(i32 %i)
; CHECK-NEXT: call i32 @b.F(i32 %v)
; CHECK-NEXT: call i32 @weak(i32 %w)
; CHECK-LABEL: define i32 @a.E(
; CHECK: call i32 @b.E(i32 %i)
; CHECK-NEXT: call i32 @b.E(i32 %v)
; CHECK-NEXT: call i32 @weak(i32 %w)
; CHECK-LABEL: define i32 @a.A(
; CHECK: call i32 @b.A(i32 %i)
; CHECK-NEXT: call i32 @b.A(i32 %v)
; CHECK-NEXT: call i32 @weak(i32 %w)

!0 = !{!"tarvo3", !"tarvo4"}
